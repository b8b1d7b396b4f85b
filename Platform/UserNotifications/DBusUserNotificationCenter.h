#pragma once

#include "Platform/UserNotifications/UserNotificationCenter.h"

#include <QDBusConnection>

#include <chrono>
#include <memory>

namespace quillmere {

// The desktop's notification service on the session bus
// ("org.freedesktop.Notifications"). A running service is all the permission
// there is: asking succeeds when it answers and fails when there is none.
// The body is escaped whenever the service says it reads markup in it, so
// that outside text is shown as written.
class DBusUserNotificationCenter final : public UserNotificationCenter {
public:
    static constexpr const char* service = "org.freedesktop.Notifications";
    static constexpr const char* objectPath = "/org/freedesktop/Notifications";
    static constexpr const char* interfaceName = "org.freedesktop.Notifications";
    // The name notifications are shown under.
    static constexpr const char* applicationName = "Quillmere";
    // A service being started on demand may take a moment; a hung one must
    // not hold the delivery much longer.
    static constexpr std::chrono::milliseconds callTimeout {10000};

    explicit DBusUserNotificationCenter(QDBusConnection bus = QDBusConnection::sessionBus());

    // Asks the service for its capabilities: any answer grants, no answer fails.
    void requestAuthorization(AuthorizationHandler handler) override;
    // A service that answers is authorized; without one nothing is decided
    // yet. Nothing here refuses: that is a desktop's own switch.
    void getAuthorizationStatus(StatusHandler handler) override;
    void add(const UserNotificationRequest& request, AddHandler handler) override;

private:
    QDBusConnection m_bus;
    // Until the service has said otherwise, the body is taken to be read as markup.
    std::shared_ptr<bool> m_bodyMarkup = std::make_shared<bool>(true);
};

} // namespace quillmere
