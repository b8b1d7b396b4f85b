#pragma once

#include "QuillmereCore/AlertOutbox.h"
#include "QuillmereCore/SharedContainer.h"
#include "QuillmereCore/SystemClock.h"

#include <functional>
#include <memory>

namespace quillmere {

class UserNotificationCenter;

// The application's half of the alert hand-over: empties the container's
// outbox, which the agent fills, into notifications of the desktop.
class Delivery {
public:
    // clock gives seconds since 1970, as the outbox names its files.
    Delivery(SharedContainer container, std::shared_ptr<UserNotificationCenter> center,
             AlertOutbox::Clock clock = systemClockSeconds);

    // Takes every waiting alert and shows each as a notification, oldest first.
    // With no alert the centre is not asked at all. When the centre cannot be
    // asked (no notification service), the alerts go back into the outbox for
    // the next call; when it refuses, they are dropped. Never fails. done runs
    // on this thread once the last notification was handed over or the call
    // gave up: later, but at once when nothing waits.
    void deliverAlerts(std::function<void()> done = {}) const;

private:
    SharedContainer m_container;
    std::shared_ptr<UserNotificationCenter> m_center;
    AlertOutbox::Clock m_clock;
};

} // namespace quillmere
