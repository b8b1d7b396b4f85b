#include "QuillmereHardware/LaunchdBackgroundItems.h"

#include "QuillmereHardware/BackgroundItemParser.h"
#include "QuillmereHardware/BackgroundItemSupport.h"
#include "QuillmereHardware/HardwareError.h"
#include "QuillmereHardware/QuickBackgroundReader.h"

#include <QDir>
#include <QFileInfo>

#include <unistd.h>

namespace quillmere {
namespace {

using BackgroundItemSupport::launchctl;
constexpr double dumpTimeout = 60;
constexpr double listTimeout = BackgroundItemSupport::launchctlListTimeout;
constexpr double switchTimeout = BackgroundItemSupport::launchctlSwitchTimeout;

// Letters, digits, ".", "-" and "_": nothing that could read as another
// domain, a path or an option once joined into launchctl's arguments.
bool isPlainLabel(const QString& label)
{
    if (label.isEmpty())
        return false;
    for (const QChar c : label) {
        const bool plain = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'.'
            || c == u'-' || c == u'_';
        if (!plain)
            return false;
    }
    return true;
}

// Runs a step whose failure does not matter: the agent may already be in the
// state it asks for.
void runIgnoringFailure(const Command& command, const QStringList& arguments)
{
    BackgroundItemSupport::outputIfRun(command, launchctl, arguments, switchTimeout);
}

} // namespace

LaunchdBackgroundItems::LaunchdBackgroundItems(Command command, std::uint32_t uid, const QString& home)
    : m_command(std::move(command))
    , m_uid(uid)
    , m_home(BackgroundItemSupport::cleanHome(home))
    , m_paths(m_command.root(), m_home)
{
}

LaunchdBackgroundItems LaunchdBackgroundItems::forCurrentUser(SystemRoot root)
{
    return LaunchdBackgroundItems(Command(std::move(root)), getuid(), QDir::homePath());
}

std::vector<BackgroundItem> LaunchdBackgroundItems::readQuick() const
{
    return offered(QuickBackgroundReader(m_command, m_uid, m_home).read());
}

std::optional<std::vector<BackgroundItem>> LaunchdBackgroundItems::readFull() const
{
    const auto dump = BackgroundItemSupport::outputIfRun(m_command, QStringLiteral("/usr/bin/sfltool"),
                                                         {QStringLiteral("dumpbtm")}, dumpTimeout);
    if (!dump || dump->isEmpty())
        return std::nullopt;

    // Without launchd's overrides the items are simply not marked disabled.
    const QString domain = QStringLiteral("gui/") + QString::number(m_uid);
    const auto overrides = BackgroundItemSupport::outputIfRun(
        m_command, launchctl, {QStringLiteral("print-disabled"), domain}, listTimeout);
    const QSet<QString> disabled
        = overrides ? BackgroundItemParser::disabledLabels(QString::fromUtf8(*overrides)) : QSet<QString>();
    return offered(BackgroundItemParser::parse(QString::fromUtf8(*dump), m_uid, m_home, disabled));
}

std::vector<BackgroundItem> LaunchdBackgroundItems::offered(std::vector<BackgroundItem> items) const
{
    // An agent keeps its property list only where set() would accept it, so
    // that canSwitch() never offers a switch that is bound to be refused.
    for (BackgroundItem& item : items) {
        if (item.kind == BackgroundItem::Kind::agent && item.plist && !isSwitchable(item))
            item.plist.reset();
    }
    return items;
}

void LaunchdBackgroundItems::set(const BackgroundItem& item, bool on) const
{
    if (!isSwitchable(item))
        throw HardwareError::commandFailed(QStringLiteral("not switchable"));

    const QString domain = QStringLiteral("gui/") + QString::number(m_uid);
    const QString service = domain + u'/' + *item.label;
    if (on) {
        m_command.run(launchctl, {QStringLiteral("enable"), service}, switchTimeout);
        runIgnoringFailure(m_command, {QStringLiteral("bootstrap"), domain, *item.plist});
    } else {
        m_command.run(launchctl, {QStringLiteral("disable"), service}, switchTimeout);
        runIgnoringFailure(m_command, {QStringLiteral("bootout"), service});
    }
}

bool LaunchdBackgroundItems::isSwitchable(const BackgroundItem& item) const
{
    if (!item.canSwitch() || !isPlainLabel(*item.label))
        return false;

    // The property list goes to launchctl as it is: it must be a plain,
    // already clean path to a file directly in a LaunchAgents folder, so that
    // no listing, however it was fooled, can have launchd load anything else.
    const QString& plist = *item.plist;
    if (!plist.startsWith(u'/') || QDir::cleanPath(plist) != plist)
        return false;
    const qsizetype slash = plist.lastIndexOf(u'/');
    const QString folder = plist.left(slash);
    QStringList agentFolders {QStringLiteral("/Library/LaunchAgents")};
    if (!m_home.isEmpty())
        agentFolders << m_home + QStringLiteral("/Library/LaunchAgents");
    if (slash + 1 == plist.size() || !agentFolders.contains(folder))
        return false;

    // A link could point anywhere, and the file must really be the agent the
    // item claims to be.
    const QString onDisk = m_paths.onDisk(plist);
    const QFileInfo file(onDisk);
    if (file.isSymLink() || !file.isFile())
        return false;
    const auto contents = BackgroundItemSupport::dictionaryFile(onDisk);
    return contents && BackgroundItemSupport::textValue(*contents, QStringLiteral("Label")) == *item.label;
}

} // namespace quillmere
