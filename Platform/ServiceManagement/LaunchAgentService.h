#pragma once

#include "Platform/Bundle/Bundle.h"
#include "Platform/ServiceManagement/ServiceStatus.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>

#include <functional>

namespace quillmere {

// A launch agent that a bundle ships under "Contents/Library/LaunchAgents/",
// run by the systemd user manager (org.freedesktop.systemd1 on the session
// bus) as the unit "<label>.service", written from the agent's property list
// into the user's unit folder. Every call asks the manager afresh.
class LaunchAgentService {
public:
    static constexpr const char* managerService = "org.freedesktop.systemd1";
    static constexpr const char* managerPath = "/org/freedesktop/systemd1";
    static constexpr const char* managerInterface = "org.freedesktop.systemd1.Manager";

    // plistName is the property list's file name, "<label>.plist". unitFolder
    // is where the unit file goes; environment is handed to the agent.
    LaunchAgentService(Bundle bundle, QString plistName, QString unitFolder,
                       QList<QPair<QString, QString>> environment, QDBusConnection connection);

    // The agent of the running program's bundle, its unit in the user's unit
    // folder ("$XDG_CONFIG_HOME/systemd/user", by default
    // "~/.config/systemd/user"), given this program's QUILLMERE_SYSTEM_ROOT,
    // QUILLMERE_SIMULATED_END and XDG_DATA_HOME when they are set, so that it
    // reads the same machine, at the same moment, and shares the same container.
    static LaunchAgentService forMainBundle(const QString& plistName);

    QString unitName() const;
    QString unitFile() const;

    // From the unit file's state: enabled (also for this boot only) is enabled,
    // masked requires approval, no unit file is not found, every other state
    // (disabled, static, linked …) is not registered. A manager that cannot be
    // reached knows no service: not found.
    ServiceStatus status() const;
    // status(), asked without waiting for the answer: done gets it on
    // context's thread, which runs an event loop, once the manager answers
    // or cannot be reached; never once context is gone.
    void statusLater(QObject* context, std::function<void(ServiceStatus)> done) const;
    // Writes the unit when it is missing or differs from what the property
    // list says now, has the manager read it, enables it and starts it.
    // Throws ServiceManagementError.
    void registerService() const;
    // Stops the unit (one that is not running is fine) and disables it; the
    // unit file stays. Throws ServiceManagementError.
    void unregisterService() const;

private:
    QDBusMessage statusCall() const;
    static ServiceStatus statusOf(const QDBusMessage& reply);
    QString unitText() const;
    // Whether it wrote the unit.
    bool writeUnitWhenStale() const;

    Bundle m_bundle;
    QString m_plistName;
    QString m_unitFolder;
    QList<QPair<QString, QString>> m_environment;
    QDBusConnection m_connection;
};

} // namespace quillmere
