/*
 * Builds the Recording settings tab on SettingsPage with its own text keys. The agent's status is
 * fetched through the injected agentStatus callback, kept in a cache, and fetched again only when
 * the page appears. The refresh, report and export actions hand their work to the model, the
 * notification center or the injected exporter.
 */
#include "RecordingSettings.h"

#include "AppModel.h"

#include "QuillmereCore/Signal.h"

namespace quillmere {
namespace {

QStringList recordingSettingsKeys()
{
    return {QStringLiteral("s.agent"),         QStringLiteral("s.tracking"),          QStringLiteral("refresh"),
            QStringLiteral("s.tracking.note"), QStringLiteral("feedback.menu"),       QStringLiteral("feedback.settings.help"),
            QStringLiteral("diagnostics.export"), QStringLiteral("diagnostics.help")};
}

} // namespace

RecordingSettings::RecordingSettings(AppModel& model, Surroundings surroundings, QObject* parent)
    : SettingsPage(model, recordingSettingsKeys(), parent)
    , m_surroundings(std::move(surroundings))
{
}

QString RecordingSettings::statusKey(ServiceStatus status)
{
    switch (status) {
    case ServiceStatus::enabled: return QStringLiteral("agent.running");
    case ServiceStatus::requiresApproval: return QStringLiteral("agent.approval");
    case ServiceStatus::notFound: return QStringLiteral("agent.missing");
    // An unregistered service shares the fallback key with any status the switch does not name.
    case ServiceStatus::notRegistered: break;
    }
    return QStringLiteral("agent.off");
}

ServiceStatus RecordingSettings::agentStatus() const
{
    // With no agentStatus callback the agent reads as notFound, so the page shows the missing text
    // and never an unread status.
    if (!m_agentStatus)
        m_agentStatus = m_surroundings.agentStatus ? m_surroundings.agentStatus() : ServiceStatus::notFound;
    return *m_agentStatus;
}

QString RecordingSettings::agentStatusText() const
{
    return text()(statusKey(agentStatus()));
}

bool RecordingSettings::canExportDiagnostics() const
{
    return bool(m_surroundings.exportDiagnostics);
}

void RecordingSettings::appeared()
{
    // Dropping the cached value first forces the next line to ask the service manager again, and
    // changed then makes bound views read the new text.
    m_agentStatus.reset();
    agentStatus();
    emit changed();
}

void RecordingSettings::refresh()
{
    // Posts the refresh signal through the model's notification center; the status shown stays as
    // it was read when the page appeared.
    post(Signal::refresh, *model().surroundings().notifications);
}

void RecordingSettings::reportProblem()
{
    model().openFeedback();
}

void RecordingSettings::exportDiagnostics()
{
    if (m_surroundings.exportDiagnostics)
        m_surroundings.exportDiagnostics();
}

} // namespace quillmere
