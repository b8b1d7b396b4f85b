#include "ReadingScheduler.h"
#include "AgentLog.h"

#include "Watchdog.h"

#include "Platform/BootClock/BootClock.h"
#include "Platform/BootClock/BootClockBeat.h"
#include "QuillmereCore/Logger.h"
#include "QuillmereRecording/ReadingPolicy.h"

#include <cmath>

namespace quillmere {

ReadingScheduler::ReadingScheduler(RecordStep record, Watchdog& watchdog, Saved recorded, Saved completed,
                                   Clock wallClock, Timing timing, std::shared_ptr<BootClockBeat> beat)
    : m_record(std::move(record))
    , m_watchdog(watchdog)
    , m_recorded(std::move(recorded))
    , m_completed(std::move(completed))
    , m_wallClock(std::move(wallClock))
    , m_timing(timing)
    , m_beat(std::move(beat))
{
    m_thread.setObjectName(QStringLiteral("reading scheduler"));
    moveToThread(&m_thread);
    m_thread.start();
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_pause = new BootClockTimer(this);
            m_ticker = new BootClockTimer(this);
            connect(m_pause, &BootClockTimer::fired, this, &ReadingScheduler::drainStep);
            connect(m_ticker, &BootClockTimer::fired, this, &ReadingScheduler::tick);
        },
        Qt::BlockingQueuedConnection);
}

ReadingScheduler::~ReadingScheduler()
{
    QMetaObject::invokeMethod(
        this,
        [this] {
            delete m_pause;
            delete m_ticker;
        },
        Qt::BlockingQueuedConnection);
    m_thread.quit();
    m_thread.wait();
}

double ReadingScheduler::nextTick(double next, double now, double interval)
{
    next += interval;
    return next < now ? now + interval : next;
}

namespace {

// The boot-clock time near planned at which the wall clock, offset from the
// boot clock by offset, is half a second into a second: between a quarter
// second before planned and three quarters after.
double halfIntoWallSecond(double planned, double offset)
{
    const double wall = planned + offset;
    const double second = std::ceil(wall - 0.75);
    return planned + (second + 0.5 - wall);
}

} // namespace

ReadingScheduler::TickPlan ReadingScheduler::planTick(double next, double now, double wallNow,
                                                      std::optional<std::int64_t> lastStored, double interval)
{
    TickPlan plan;
    if (lastStored) {
        const auto minuteFull = double(*lastStored + ReadingPolicy::minuteSeconds);
        if (wallNow < minuteFull && wallNow >= minuteFull - 1)
            plan.wait = minuteFull + 0.5 - wallNow;
    }
    const double planned = plan.wait > 0 ? now + plan.wait + interval : nextTick(next, now, interval);
    plan.next = halfIntoWallSecond(planned, wallNow - now);
    return plan;
}

void ReadingScheduler::request()
{
    QMetaObject::invokeMethod(this, &ReadingScheduler::requestHere, Qt::QueuedConnection);
}

void ReadingScheduler::startTimer()
{
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_next = BootClock::now();
            tick();
        },
        Qt::QueuedConnection);
}

void ReadingScheduler::tick()
{
    // The grid first: how long the step takes moves none of its times.
    const TickPlan plan = planTick(m_next, BootClock::now(), m_wallClock(), m_lastStored, m_timing.intervalSeconds);
    m_next = plan.next;
    m_ticker->startAt(m_next);
    if (m_beat)
        m_beat->setAnchor(m_next);
    m_pending = true;
    if (m_running) {
        // A request's pause is running: the minute's reading serves it now,
        // on the grid. Waiting for the pause would take the reading up to a
        // pause late, into the next second, and leave the following minute's
        // reading 59 s after it, which is not stored.
        if (!m_pause->isActive())
            return;
        m_pause->stop();
    }
    m_running = true;
    if (plan.wait > 0)
        m_pause->startAfter(plan.wait);
    else
        drainStep();
}

void ReadingScheduler::requestHere()
{
    m_pending = true;
    if (m_running)
        return;
    m_running = true;
    m_pause->startAfter(m_timing.pauseSeconds);
}

void ReadingScheduler::drainStep()
{
    // Requests that arrive while the step runs wait in this thread's queue and
    // mark the next reading once it returns.
    m_pending = false;
    try {
        const Recorder::Outcome outcome = m_record(m_wallClock(), m_recorded);
        if (outcome.startedSession)
            qCInfo(agentLog(), "New %s session at %ld %%", qUtf8Printable(rawWord(outcome.mode)),
                   long(outcome.battery.chargePercent));
        qCDebug(agentLog(), "Reading at %lld: %ld %%, %s%s", static_cast<long long>(outcome.ts),
                long(outcome.battery.chargePercent), qUtf8Printable(rawWord(outcome.mode)),
                outcome.savedReading ? ", stored" : "");
        if (outcome.savedReading) {
            m_lastStored = outcome.ts;
            m_toldClockBehind = false;
        } else if (m_lastStored && outcome.ts < *m_lastStored && !m_toldClockBehind) {
            m_toldClockBehind = true;
            qCWarning(agentLog(), "The clock is behind the latest stored reading (at %lld): readings wait until it is passed",
                      static_cast<long long>(*m_lastStored));
        }
        m_completed(outcome);
        // After the completion: a publisher that never returns stops the stamps too.
        m_watchdog.recordProgress();
    } catch (const std::exception& error) {
        // A failed attempt is progress too: stamped before its line is logged.
        m_watchdog.recordProgress();
        qCCritical(agentLog(), "Reading failed: %s", error.what());
    }
    if (m_pending)
        m_pause->startAfter(m_timing.pauseSeconds);
    else
        m_running = false;
}

} // namespace quillmere
