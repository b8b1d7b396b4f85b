#pragma once

#include "QuillmereCore/SharedContainer.h"
#include "QuillmereCore/SystemClock.h"

#include <QDBusConnection>
#include <QObject>

#include <functional>
#include <memory>

namespace quillmere {

// A clock that keeps counting while the machine sleeps, and one wait on it.
class KeeperClock {
public:
    virtual ~KeeperClock() = default;
    // Seconds on the clock.
    virtual double now() = 0;
    // Runs done once seconds have passed on the clock, on this thread; a new
    // wait replaces one not yet over. A wait that ended during sleep ends at
    // the wake.
    virtual void wait(double seconds, std::function<void()> done) = 0;
};

// The boot clock (CLOCK_BOOTTIME) and a timer on it.
std::unique_ptr<KeeperClock> bootKeeperClock();

// Watches, while the application runs, whether the agent still produces
// readings: it rewrites the widget snapshot after every reading, so the age of
// that file tells whether it is alive. Once the machine has been awake for a
// while and the file has grown old, the keeper asks the agent for a reading,
// and when the file is still old a little later it has the agent registered
// again, at most once in a while. Lives on the main thread.
class AgentKeeper : public QObject {
    Q_OBJECT
public:
    static constexpr double checkInterval = 60;
    // Both must be exceeded, strictly, before the agent counts as silent.
    static constexpr double awakeNeeded = 180;
    static constexpr double staleAge = 180;
    static constexpr double secondLookDelay = 20;
    // Re-registrations lie strictly more than this apart.
    static constexpr double healInterval = 600;

    // Seconds since the snapshot file last changed; positive infinity when it
    // has no date (missing or unreadable).
    using ReadingAge = std::function<double()>;
    // Posts the "refresh" signal.
    using PostRefresh = std::function<void()>;
    // Unregisters and registers the agent again, then calls done. done may be
    // called on any thread; the keeper carries on on its own.
    using Reregister = std::function<void(std::function<void()> done)>;

    // systemBus is where the login manager announces sleep and wake.
    AgentKeeper(ReadingAge readingAge, PostRefresh postRefresh, Reregister reregister,
                std::unique_ptr<KeeperClock> clock = bootKeeperClock(),
                QDBusConnection systemBus = QDBusConnection::systemBus(), QObject* parent = nullptr);
    ~AgentKeeper() override;

    // The age of the container's "widget-snapshot.json" by its modification
    // time, against wallClock (seconds since 1970); negative when the file's
    // date lies ahead.
    static ReadingAge snapshotAge(SharedContainer container, std::function<double()> wallClock = systemClockSeconds);

    // Starts watching sleep and wake and the check every minute. Called once.
    void start();

private slots:
    // The login manager's PrepareForSleep: true before sleep, false after the wake.
    void prepareForSleep(bool starting);

private:
    void waitForNextCheck();
    void check();
    void secondLook();
    double awakeTime();

    ReadingAge m_readingAge;
    PostRefresh m_postRefresh;
    Reregister m_reregister;
    std::unique_ptr<KeeperClock> m_clock;
    QDBusConnection m_systemBus;
    bool m_watchingSleep = false;
    // Since when the machine is awake; infinitely late while it sleeps.
    double m_awakeSince;
    // When the keeper last decided to register the agent again.
    double m_healedAt;
};

} // namespace quillmere
