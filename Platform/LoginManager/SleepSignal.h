#pragma once

#include "Platform/LoginManager/LoginManager.h"

#include <QDBusConnection>
#include <QDBusUnixFileDescriptor>
#include <QObject>

#include <functional>
#include <optional>

namespace quillmere {

// The login manager's PrepareForSleep signal, taken only from the manager's
// own bus name: true before every sleep, false after it.
//
// While the machine is awake a delay inhibitor is held, so that the manager
// waits (a few seconds at most) until the handler of "going to sleep" has run;
// without it the process may be frozen before it sees the signal. The
// inhibitor is let go once that handler returns and taken again on waking.
// Lives on, and calls the handler on, the thread it was made on.
class SleepSignal : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<void(bool starting)>;

    // who and why are what the manager lists for the inhibitor.
    SleepSignal(QDBusConnection bus, QString who, QString why, Handler handler);
    ~SleepSignal() override;

    // Whether the signal reaches this object; false without a bus.
    bool isWatching() const { return m_watching; }
    // Whether the manager holds off sleep for the handler now.
    bool holdsDelay() const { return m_delay.has_value(); }

private slots:
    void prepareForSleep(bool starting);

private:
    void takeDelay();

    QDBusConnection m_bus;
    LoginManager m_manager;
    QString m_who;
    QString m_why;
    Handler m_handler;
    bool m_watching = false;
    std::optional<QDBusUnixFileDescriptor> m_delay;
};

} // namespace quillmere
