/*
 * Keeps the agent alive from the application. start subscribes to the login manager's
 * PrepareForSleep and schedules a check every checkInterval. A check that finds the machine awake
 * long enough and the snapshot stale posts a refresh and takes a second look after
 * secondLookDelay. If that look still finds the agent silent, and the last heal is more than
 * healInterval ago, it has the agent re-registered and resumes checking only when that finishes.
 * Each step schedules the next on the one KeeperClock wait, so only one wait is pending at a time.
 */
#include "AgentKeeper.h"
#include "AppLog.h"

#include "Platform/BootClock/BootClock.h"
#include "Platform/LoginManager/LoginManager.h"
#include "QuillmereCore/Logger.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QPointer>

#include <cmath>
#include <limits>

namespace quillmere {
namespace {

// Serves both as the age of an undated file and as the awake start during sleep.
constexpr double infinity = std::numeric_limits<double>::infinity();

class BootKeeperClock final : public KeeperClock {
public:
    BootKeeperClock()
    {
        QObject::connect(&m_timer, &BootClockTimer::fired, [this] {
            // The handler may start the next wait.
            auto done = std::exchange(m_done, {});
            if (done)
                done();
        });
    }

    double now() override { return BootClock::now(); }

    void wait(double seconds, std::function<void()> done) override
    {
        m_done = std::move(done);
        m_timer.startAfter(seconds);
    }

private:
    BootClockTimer m_timer;
    std::function<void()> m_done;
};

} // namespace

std::unique_ptr<KeeperClock> bootKeeperClock()
{
    return std::make_unique<BootKeeperClock>();
}

AgentKeeper::AgentKeeper(ReadingAge readingAge, PostRefresh postRefresh, Reregister reregister,
                         std::unique_ptr<KeeperClock> clock, QDBusConnection systemBus, QObject* parent)
    : QObject(parent)
    , m_readingAge(std::move(readingAge))
    , m_postRefresh(std::move(postRefresh))
    , m_reregister(std::move(reregister))
    , m_clock(std::move(clock))
    , m_systemBus(std::move(systemBus))
    , m_awakeSince(m_clock->now())
    , m_healedAt(-infinity)
{
}

AgentKeeper::~AgentKeeper()
{
    // Disconnects only what start actually connected.
    if (m_watchingSleep)
        m_systemBus.disconnect(QString::fromLatin1(LoginManager::service), QString::fromLatin1(LoginManager::objectPath),
                               QString::fromLatin1(LoginManager::interfaceName), QStringLiteral("PrepareForSleep"),
                               this, SLOT(prepareForSleep(bool)));
}

AgentKeeper::ReadingAge AgentKeeper::snapshotAge(SharedContainer container, std::function<double()> wallClock)
{
    return [container = std::move(container), wallClock = std::move(wallClock)] {
        const QFileInfo file(container.widgetSnapshot());
        // A missing file yields an invalid date, which counts as infinitely old.
        const QDateTime changed = file.exists() ? file.fileTime(QFileDevice::FileModificationTime) : QDateTime();
        if (!changed.isValid())
            return infinity;
        // Milliseconds become seconds; for example, a wall clock at 1000 s and a change at 900000
        // ms give 100 s.
        return wallClock() - double(changed.toMSecsSinceEpoch()) / 1000;
    };
}

void AgentKeeper::start()
{
    // Only the login manager's own bus name is accepted as the sender.
    m_watchingSleep = m_systemBus.isConnected()
        && m_systemBus.connect(QString::fromLatin1(LoginManager::service), QString::fromLatin1(LoginManager::objectPath),
                               QString::fromLatin1(LoginManager::interfaceName), QStringLiteral("PrepareForSleep"),
                               this, SLOT(prepareForSleep(bool)));
    // Without the signal, m_awakeSince stays at construction time, and awake time simply grows
    // from then.
    if (!m_watchingSleep)
        qCWarning(appLog(), "Sleep and wake not watched: no login manager to listen to");
    waitForNextCheck();
}

void AgentKeeper::prepareForSleep(bool starting)
{
    // During sleep, awakeTime is minus infinity, so no check passes. After each wake, a fresh 180
    // s of awake time is needed.
    m_awakeSince = starting ? infinity : m_clock->now();
}

double AgentKeeper::awakeTime()
{
    return m_clock->now() - m_awakeSince;
}

void AgentKeeper::waitForNextCheck()
{
    m_clock->wait(checkInterval, [this] { check(); });
}

void AgentKeeper::check()
{
    // The negated comparisons also treat a NaN age as not stale. Unless both limits are exceeded,
    // it just waits for the next minute.
    if (!(awakeTime() > awakeNeeded) || !(m_readingAge() > staleAge)) {
        waitForNextCheck();
        return;
    }
    // Instead of the next minute's check, the keeper gives the agent secondLookDelay to answer the
    // refresh.
    m_postRefresh();
    m_clock->wait(secondLookDelay, [this] { secondLook(); });
}

void AgentKeeper::secondLook()
{
    // A sleep or a wake during the wait, or a new snapshot, calls it off.
    const double age = m_readingAge();
    // All three conditions are tested again, since sleep, a new snapshot or a recent heal may have
    // intervened.
    if (!(age > staleAge) || !(awakeTime() > awakeNeeded) || !(m_clock->now() - m_healedAt > healInterval)) {
        waitForNextCheck();
        return;
    }
    // Stamped when the decision is made, so healInterval counts from here, not from when
    // re-registration ends.
    m_healedAt = m_clock->now();
    // A missing or unreadable file has no age in seconds to show.
    if (std::isfinite(age))
        qCCritical(appLog(), "No reading for %s s: registering the agent again",
                   qUtf8Printable(QString::number(std::trunc(age), 'f', 0)));
    else
        qCCritical(appLog(), "No snapshot file to date: registering the agent again");
    // The answer may come on another thread and after the keeper is gone.
    QPointer<AgentKeeper> self(this);
    // No wait is pending during re-registration; checking resumes only once done is called.
    m_reregister([self] {
        // done is posted to the application object's thread as a queued call, and the QPointer
        // skips it if the keeper has been destroyed.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self] {
                if (self)
                    self->waitForNextCheck();
            },
            Qt::QueuedConnection);
    });
}

} // namespace quillmere
