/*
 * Gathers the quick background-item listing: it first asks launchctl which labels are loaded and
 * disabled in the user's GUI domain and the system domain, then walks the launchd folders and the
 * top-level application bundles for property lists, and last asks System Events through osascript
 * for login items. Items are deduplicated by id with earlier places winning, and a scripted login
 * item is dropped when its application already showed up through an embedded login application.
 * Paths stay as seen on the machine; m_paths.onDisk maps them under the command's root only for
 * reading.
 */
#include "QuillmereHardware/QuickBackgroundReader.h"

#include "QuillmereHardware/BackgroundItemParser.h"
#include "QuillmereHardware/BackgroundItemSupport.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace quillmere {
namespace {

using Kind = BackgroundItem::Kind;
using Place = QuickBackgroundParser::Place;
using BackgroundItemSupport::dictionaryFile;
using BackgroundItemSupport::textValue;

using BackgroundItemSupport::launchctl;
using BackgroundItemSupport::launchctlListTimeout;
// Timeout handed to the osascript run of the login-item script.
constexpr double scriptTimeout = 120;

// Prints one "name<TAB>path" line per login item.
const QStringList loginItemScript {
    QStringLiteral("tell application \"System Events\" to set {names, paths} to {name, path} of every login item"),
    QStringLiteral("set found to \"\""),
    QStringLiteral("repeat with i from 1 to count names"),
    QStringLiteral("set found to found & item i of names & tab & (item i of paths as text) & linefeed"),
    QStringLiteral("end repeat"),
    QStringLiteral("return found"),
};

// The "CFBundleIdentifier" of the application bundle's Info.plist, when it is text.
std::optional<QString> bundleIdentifier(const UserPaths& paths, const QString& bundle)
{
    // None when the file gives no dictionary or the key holds no text.
    const auto info = dictionaryFile(paths.onDisk(bundle + QStringLiteral("/Contents/Info.plist")));
    return info ? textValue(*info, QStringLiteral("CFBundleIdentifier")) : std::nullopt;
}

} // namespace

// m_paths is built from m_command.root() and the cleaned m_home, so both must be declared before
// m_paths for its initializer to see their values.
QuickBackgroundReader::QuickBackgroundReader(Command command, std::uint32_t uid, const QString& home)
    : m_command(std::move(command))
    , m_uid(uid)
    , m_home(BackgroundItemSupport::cleanHome(home))
    , m_paths(m_command.root(), m_home)
{
}

std::vector<BackgroundItem> QuickBackgroundReader::read() const
{
    const QString userDomain = QStringLiteral("gui/") + QString::number(m_uid);
    const QString systemDomain = QStringLiteral("system");

    QSet<QString> loaded;
    QSet<QString> disabled;
    for (const QString& domain : {userDomain, systemDomain}) {
        // A print that fails counts as empty output, so that domain adds no loaded labels and its
        // application-embedded items are not listed.
        loaded.unite(QuickBackgroundParser::loadedLabels(
            output(launchctl, {QStringLiteral("print"), domain}, launchctlListTimeout).value_or(QString())));
    }
    for (const QString& domain : {userDomain, systemDomain}) {
        // Disabled labels come only from prints that succeeded.
        if (const auto printed = output(launchctl, {QStringLiteral("print-disabled"), domain}, launchctlListTimeout))
            disabled.unite(BackgroundItemParser::disabledLabels(*printed));
    }

    // Order matters: the first place that yields an id keeps it, so the user's LaunchAgents win
    // over /Library's and launchd folders win over application bundles.
    std::vector<std::pair<QString, Place>> places {
        {m_home + QStringLiteral("/Library/LaunchAgents"), Place::folder(Kind::agent)},
        {QStringLiteral("/Library/LaunchAgents"), Place::folder(Kind::agent)},
        {QStringLiteral("/Library/LaunchDaemons"), Place::folder(Kind::daemon)},
    };
    // Only the top level of the application folders: bundles in sub-folders
    // are not looked into.
    for (const QString& applications : {m_home + QStringLiteral("/Applications"), QStringLiteral("/Applications")}) {
        for (const QString& app : children(applications)) {
            if (!app.endsWith(QLatin1String(".app")))
                continue;
            places.emplace_back(app + QStringLiteral("/Contents/Library/LaunchAgents"), Place::inApp(app, Kind::agent));
            places.emplace_back(app + QStringLiteral("/Contents/Library/LaunchDaemons"),
                                Place::inApp(app, Kind::daemon));
            places.emplace_back(app + QStringLiteral("/Contents/Library/LoginItems"), Place::inApp(app, Kind::login));
        }
    }

    std::vector<BackgroundItem> items;
    QSet<QString> taken;
    QSet<QString> appsWithLoginItem;
    for (const auto& [folder, place] : places) {
        for (const QString& entry : children(folder)) {
            const auto dictionary = plist(entry, place);
            if (!dictionary)
                continue;
            auto found = QuickBackgroundParser::item(*dictionary, entry, place, loaded, disabled);
            // Ids are "quick." plus the label, so a label found twice keeps only its first item.
            if (!found || taken.contains(found->id))
                continue;
            taken.insert(found->id);
            // Embedded login applications are remembered by their application so that the same
            // application from the login-item script can be dropped below.
            if (found->kind == Kind::login && found->app)
                appsWithLoginItem.insert(*found->app);
            items.push_back(std::move(*found));
        }
    }

    // Looks in the user's Applications first, then the system's, and returns the path as seen on
    // the machine, not the on-disk one.
    const auto installed = [this](const QString& name) -> std::optional<QString> {
        for (const QString& folder : {m_home + QStringLiteral("/Applications/"), QStringLiteral("/Applications/")}) {
            const QString candidate = folder + name + QStringLiteral(".app");
            if (QFileInfo::exists(m_paths.onDisk(candidate)))
                return candidate;
        }
        return std::nullopt;
    };
    const auto bundleID = [this](const QString& path) { return bundleIdentifier(m_paths, path); };
    // An application whose own embedded login application is loaded is
    // listed once, through that embedded item.
    for (auto& login : QuickBackgroundParser::loginItems(loginItemLines(), installed, bundleID)) {
        if (!appsWithLoginItem.contains(login.app.value_or(QString())))
            items.push_back(std::move(login));
    }
    return items;
}

std::vector<QString> QuickBackgroundReader::children(const QString& folder) const
{
    const QDir dir(m_paths.onDisk(folder));
    // Hidden and system entries are included, and the names are sorted so the listing and its
    // deduplication come out the same on every run; a folder that does not exist gives no entries.
    QStringList names = dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                      QDir::Unsorted);
    std::sort(names.begin(), names.end());
    std::vector<QString> paths;
    paths.reserve(names.size());
    for (const QString& name : names)
        paths.push_back(folder + u'/' + name);
    return paths;
}

std::optional<QVariantMap> QuickBackgroundReader::plist(const QString& path, const Place& place) const
{
    if (place.app && place.kind == Kind::login) {
        // An embedded login application: its bundle stands for a property list.
        if (!path.endsWith(QLatin1String(".app")))
            return std::nullopt;
        const auto info = dictionaryFile(m_paths.onDisk(path + QStringLiteral("/Contents/Info.plist")));
        const auto identifier = info ? textValue(*info, QStringLiteral("CFBundleIdentifier")) : std::nullopt;
        if (!identifier)
            return std::nullopt;
        // The bundle's identifier becomes the label and its CFBundleExecutable, when present, the
        // program, so item() handles the bundle like a launchd property list.
        QVariantMap made {{QStringLiteral("Label"), *identifier}};
        if (const auto program = textValue(*info, QStringLiteral("CFBundleExecutable")))
            made.insert(QStringLiteral("Program"), path + QStringLiteral("/Contents/MacOS/") + *program);
        return made;
    }
    // Everywhere else only files ending in .plist are read.
    if (!path.endsWith(QLatin1String(".plist")))
        return std::nullopt;
    return dictionaryFile(m_paths.onDisk(path));
}

QString QuickBackgroundReader::loginItemLines() const
{
    QStringList arguments;
    // Each script line becomes its own -e argument, which osascript runs as consecutive lines of
    // one script.
    for (const QString& line : loginItemScript)
        arguments << QStringLiteral("-e") << line;
    // A failed run gives empty text and thus no login items.
    return output(QStringLiteral("/usr/bin/osascript"), arguments, scriptTimeout).value_or(QString());
}

std::optional<QString> QuickBackgroundReader::output(const QString& tool, const QStringList& arguments,
                                                     double timeout) const
{
    // A tool that cannot run leaves its part of the listing empty: the quick
    // listing shows what it can.
    const auto bytes = BackgroundItemSupport::outputIfRun(m_command, tool, arguments, timeout);
    if (!bytes)
        return std::nullopt;
    return QString::fromUtf8(*bytes);
}

} // namespace quillmere
