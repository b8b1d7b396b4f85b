#pragma once

#include "SettingsPage.h"

#include "Platform/ServiceManagement/ServiceStatus.h"

#include <functional>
#include <optional>

namespace quillmere {

// The Recording tab: whether the background agent is registered and allowed
// to run (the service manager's word, read when the page shows), a reading on
// demand, and the ways to report a problem. Changes nothing in the settings.
class RecordingSettings : public SettingsPage {
    Q_OBJECT
    Q_PROPERTY(QString agentStatus READ agentStatusText NOTIFY changed)
    Q_PROPERTY(bool canExportDiagnostics READ canExportDiagnostics CONSTANT)

public:
    struct Surroundings {
        // The agent's service as the service manager has it now.
        std::function<ServiceStatus()> agentStatus;
        // Saves the diagnostics report where the user says; none leaves the button off.
        std::function<void()> exportDiagnostics;
    };

    RecordingSettings(AppModel& model, Surroundings surroundings, QObject* parent = nullptr);

    // The key of the text shown for a status.
    static QString statusKey(ServiceStatus status);

    // Read from the service manager at the first use, then each time the page shows.
    ServiceStatus agentStatus() const;
    QString agentStatusText() const;
    bool canExportDiagnostics() const;

    void appeared() override;

    // Asks the agent for a reading now; the status is not read again.
    Q_INVOKABLE void refresh();
    Q_INVOKABLE void reportProblem();
    Q_INVOKABLE void exportDiagnostics();

private:
    Surroundings m_surroundings;
    // Read on first use, so it is never shown unread.
    mutable std::optional<ServiceStatus> m_agentStatus;
};

} // namespace quillmere
