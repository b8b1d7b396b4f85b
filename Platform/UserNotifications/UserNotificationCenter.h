#pragma once

#include <QString>

#include <functional>
#include <optional>

namespace quillmere {

// What one notification shows: a title and a body, both plain text. Shown at
// once, without sound.
struct UserNotificationRequest {
    QString title;
    QString body;
    friend bool operator==(const UserNotificationRequest&, const UserNotificationRequest&) = default;
};

// Whether the application may show notifications, as the centre says.
enum class AuthorizationStatus { notDetermined, denied, authorized, provisional, ephemeral };

// The desktop's notification centre, as the application uses it: ask whether
// notifications may be shown, then hand them over one at a time. Answers come
// later, on the caller's thread.
class UserNotificationCenter {
public:
    // granted says whether notifications may be shown; error is set when the
    // request could not be answered at all (then granted is false).
    using AuthorizationHandler = std::function<void(bool granted, const std::optional<QString>& error)>;
    // error is set when the centre did not take the notification.
    using AddHandler = std::function<void(const std::optional<QString>& error)>;

    virtual ~UserNotificationCenter() = default;

    using StatusHandler = std::function<void(AuthorizationStatus status)>;

    virtual void requestAuthorization(AuthorizationHandler handler) = 0;
    // Reads the permission as it stands, without asking the user anything.
    virtual void getAuthorizationStatus(StatusHandler handler) = 0;
    virtual void add(const UserNotificationRequest& request, AddHandler handler) = 0;
};

} // namespace quillmere
