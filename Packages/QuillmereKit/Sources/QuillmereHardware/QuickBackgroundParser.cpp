/*
 * Turns the quick listing's raw inputs into background items: launchctl's printed services block
 * becomes a label set, one launchd property list becomes one item judged against the loaded and
 * disabled label sets the caller collected beforehand, and the login-item script's lines become
 * login items. Nothing here reads the disk; finding installed applications and bundle identifiers
 * comes in as callbacks.
 */
#include "QuillmereHardware/QuickBackgroundParser.h"

#include "QuillmereHardware/BackgroundItemSupport.h"
#include "QuillmereHardware/BlankTrim.h"

#include <QRegularExpression>
#include <QVariantList>

namespace quillmere::QuickBackgroundParser {
namespace {

// The value when it is text that is not empty.
std::optional<QString> nonEmptyText(const QVariant& value)
{
    if (value.typeId() != QMetaType::QString || value.toString().isEmpty())
        return std::nullopt;
    return value.toString();
}

std::optional<QString> firstArgument(const QVariant& value)
{
    // Accepts a variant list or a string list; any element that is not text rejects the whole
    // list, and an empty first element gives none.
    if (value.typeId() != QMetaType::QVariantList && value.typeId() != QMetaType::QStringList)
        return std::nullopt;
    const QVariantList arguments = value.toList();
    if (arguments.isEmpty())
        return std::nullopt;
    for (const QVariant& argument : arguments) {
        if (argument.typeId() != QMetaType::QString)
            return std::nullopt;
    }
    return nonEmptyText(arguments.first());
}

QString lastComponent(const QString& path)
{
    // Without a slash lastIndexOf gives -1, so the whole path is returned.
    return path.mid(path.lastIndexOf(u'/') + 1);
}

QString withoutExtension(const QString& name)
{
    const qsizetype dot = name.lastIndexOf(u'.');
    // dot > 0 keeps a leading-dot name whole: ".hidden" stays, "Foo.app" becomes "Foo", "a.b.app"
    // becomes "a.b".
    return dot > 0 ? name.left(dot) : name;
}

// A name that, joined into an application folder's path, would name a place
// outside it or a hidden entry.
bool leavesFolder(const QString& name)
{
    return name.contains(u'/') || name.startsWith(u'.');
}

} // namespace

QSet<QString> loadedLabels(const QString& output)
{
    static const QRegularExpression blanks(QStringLiteral("[ \t]+"));
    QSet<QString> labels;
    bool inServices = false;
    for (const QString& rawLine : output.split(u'\n', Qt::SkipEmptyParts)) {
        const QString line = trimmedBlanks(rawLine).toString();
        // Every line up to the exact trimmed header "services = {" is skipped, and the first lone
        // "}" after it ends the scan, so later blocks are never read.
        if (!inServices) {
            inServices = line == QLatin1String("services = {");
            continue;
        }
        if (line == QLatin1String("}"))
            break;
        // The label is the last blank-separated field: a line "123 0 some.label" yields
        // "some.label".
        const QStringList fields = line.split(blanks, Qt::SkipEmptyParts);
        if (!fields.isEmpty())
            labels.insert(fields.last());
    }
    return labels;
}

std::optional<QString> executable(const QVariantMap& plist, const std::optional<QString>& app)
{
    if (auto program = nonEmptyText(plist.value(QStringLiteral("Program"))))
        return program;
    // BundleProgram is relative to the application bundle, so it is used only when app is known;
    // otherwise the search falls through to ProgramArguments.
    if (const auto bundleProgram = nonEmptyText(plist.value(QStringLiteral("BundleProgram"))); bundleProgram && app)
        return BackgroundItemSupport::joinPath(*app, *bundleProgram);
    return firstArgument(plist.value(QStringLiteral("ProgramArguments")));
}

std::optional<BackgroundItem> item(const QVariantMap& plist, const QString& path, const Place& place,
                                   const QSet<QString>& loaded, const QSet<QString>& disabledLabels)
{
    const auto label = nonEmptyText(plist.value(QStringLiteral("Label")));
    // A label containing the own prefix belongs to this program and is left out.
    if (!label || label->contains(BackgroundItemSupport::ownPrefix()))
        return std::nullopt;
    // A property list inside an application counts only while launchd has it
    // loaded: the application may register it or not.
    if (place.app && !loaded.contains(*label))
        return std::nullopt;
    const auto program = executable(plist, place.app);
    // A job running /usr/bin/true does nothing and is left out; an absent program compares unequal
    // here and passes.
    if (program == QStringLiteral("/usr/bin/true"))
        return std::nullopt;
    if (path.startsWith(QLatin1String("/System/")) || program.value_or(QString()).startsWith(QLatin1String("/System/")))
        return std::nullopt;

    // "Disabled" counts only when it is a Boolean, any other kind leaves the item enabled; enabled
    // follows the property list, while disabled follows launchctl's overrides.
    const QVariant disabledKey = plist.value(QStringLiteral("Disabled"));
    return BackgroundItem {
        .id = QStringLiteral("quick.") + *label,
        .name = program ? lastComponent(*program) : *label,
        .developer = std::nullopt,
        .kind = place.kind,
        .label = label,
        // Launch agents of the launchd folders are switched through this file;
        // one inside an application is the application's business.
        .plist = place.app ? std::nullopt : std::optional(path),
        .executable = program,
        .app = place.app ? place.app : (program ? BackgroundItemSupport::application(*program) : std::nullopt),
        .enabled = disabledKey.typeId() == QMetaType::Bool ? !disabledKey.toBool() : true,
        .allowed = true,
        .disabled = disabledLabels.contains(*label),
    };
}

std::vector<BackgroundItem> loginItems(const QString& lines, const InstalledLookup& installed,
                                       const BundleIDLookup& bundleID)
{
    std::vector<BackgroundItem> items;
    QSet<QString> taken;
    for (const QString& line : lines.split(u'\n', Qt::SkipEmptyParts)) {
        const qsizetype tab = line.indexOf(u'\t');
        // Only the first tab splits the line; with no tab the whole line is the name and the path
        // stays empty.
        QString name = trimmedBlanks(tab < 0 ? QStringView(line) : QStringView(line).first(tab)).toString();
        QString path = tab < 0 ? QString() : trimmedBlanks(QStringView(line).sliced(tab + 1)).toString();

        // The script gives "missing value" for a login item whose path System
        // Events does not know; the name may still find the application.
        if (!path.startsWith(u'/')) {
            if (name.isEmpty() || leavesFolder(name))
                continue;
            const auto found = installed(name);
            if (!found)
                continue;
            path = *found;
        }
        // Dropping one trailing slash lets "/Applications/Foo.app/" and "/Applications/Foo.app"
        // count as the same application.
        if (path.endsWith(u'/'))
            path.chop(1);
        if (path.startsWith(QLatin1String("/System/")) || taken.contains(path))
            continue;
        // The path is marked taken before the own-bundle check, so a repeat of this program's own
        // application is skipped too.
        taken.insert(path);
        if (bundleID(path).value_or(QString()).startsWith(BackgroundItemSupport::ownPrefix()))
            continue;
        // A nameless line takes the bundle's file name without its extension:
        // "/Applications/Foo.app" gives "Foo".
        if (name.isEmpty())
            name = withoutExtension(lastComponent(path));

        items.push_back(BackgroundItem {
            .id = QStringLiteral("quick.login.") + path,
            .name = name,
            .developer = std::nullopt,
            .kind = BackgroundItem::Kind::login,
            .label = std::nullopt,
            .plist = std::nullopt,
            .executable = std::nullopt,
            .app = BackgroundItemSupport::application(path),
            .enabled = true,
            .allowed = true,
            .disabled = false,
        });
    }
    return items;
}

} // namespace quillmere::QuickBackgroundParser
