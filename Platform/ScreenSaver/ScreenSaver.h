#pragma once

#include <QDBusConnection>

namespace quillmere {

// Whether the main display sleeps, which the desktop tells as its screen
// saver being active.
class DisplaySleep {
public:
    virtual ~DisplaySleep() = default;
    virtual bool isAsleep() = 0;
};

// The session's screen saver (org.freedesktop.ScreenSaver's GetActive) on the
// session bus. A session without one, or one that does not answer, counts as
// awake: the display is then never assumed off.
class ScreenSaver final : public DisplaySleep {
public:
    explicit ScreenSaver(QDBusConnection connection = QDBusConnection::sessionBus());

    bool isAsleep() override;

    // The longest wait for the answer, in milliseconds.
    static constexpr int answerTimeout = 500;

private:
    QDBusConnection m_connection;
};

} // namespace quillmere
