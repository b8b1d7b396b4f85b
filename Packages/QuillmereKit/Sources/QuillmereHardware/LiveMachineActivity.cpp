/*
 * Builds a machine-activity snapshot. On a Mac it runs the launch-services tool up to three times
 * for the app figures. It then adds the idle time from the event source and memory and storage
 * from the host statistics, which are read on every platform.
 */
#include "QuillmereHardware/LiveMachineActivity.h"

#include "QuillmereHardware/LaunchServicesText.h"
#include "QuillmereHardware/SystemStatsReader.h"

#include <cmath>

namespace quillmere {

// The shorter constructors fill in the process-statistics host and the root's own event source.
LiveMachineActivity::LiveMachineActivity(SystemRoot root)
    : LiveMachineActivity(root, std::make_shared<ProcHostStatistics>(root))
{
}

LiveMachineActivity::LiveMachineActivity(SystemRoot root, std::shared_ptr<const HostStatistics> host)
    : LiveMachineActivity(root, std::move(host), EventSource(root))
{
}

LiveMachineActivity::LiveMachineActivity(SystemRoot root, std::shared_ptr<const HostStatistics> host,
                                         EventSource events)
    : m_command(root)
    , m_isMac(root.isMac())
    , m_sysctl(root)
    , m_events(std::move(events))
    , m_host(std::move(host))
{
}

std::optional<QString> LiveMachineActivity::text(const QStringList& arguments) const
{
    // Off a Mac the tool is never run, so every app figure stays absent or empty.
    if (!m_isMac)
        return std::nullopt;
    try {
        return QString::fromUtf8(m_command.run(QString::fromLatin1(toolPath), arguments, toolTimeout));
    } catch (const std::exception&) {
        // The app figures are optional: a missing or failing tool only leaves them out.
        return std::nullopt;
    }
}

MachineActivity LiveMachineActivity::read() const
{
    const auto list = text({QStringLiteral("list")});

    std::optional<QString> info;
    // The front app is asked about only when its identifier has the "ASN:" form, which makes the
    // third tool run conditional.
    if (const auto front = text({QStringLiteral("front")})) {
        const QString application = front->trimmed();
        if (application.startsWith(QLatin1String("ASN:")))
            info = text({QStringLiteral("info"), QStringLiteral("-only"), QStringLiteral("executablepath"), application});
    }

    const double idle = m_events.secondsSinceLastEventType(EventSource::combinedSessionState,
                                                           EventSource::anyInputEventType);

    MachineActivity activity;
    activity.memory = SystemStatsReader::memory(*m_host, m_sysctl);
    activity.storage = SystemStatsReader::readStorage(*m_host);
    if (list) {
        // Counts every occurrence of the foreground marker anywhere in the list text.
        activity.appsOpen = list->count(LaunchServicesText::foregroundMarker);
        activity.dockApps = LaunchServicesText::foregroundPaths(*list);
    }
    if (info) {
        const auto candidate = LaunchServicesText::quotedAfter(*info, LaunchServicesText::executablePathMarker);
        // A value that is not an absolute path is dropped, leaving frontPath absent.
        if (candidate && candidate->startsWith(u'/'))
            activity.frontPath = candidate;
    }
    // A NaN, infinite or negative reading leaves idleSeconds absent; other readings are truncated,
    // so 12.9 seconds gives 12.
    if (std::isfinite(idle) && idle >= 0)
        activity.idleSeconds = static_cast<std::int64_t>(idle);
    return activity;
}

} // namespace quillmere
