/*
 * Ends the process when no progress has been recorded for more than limitSeconds of uptime.
 * recordProgress stamps the time under a lock and may be called from any thread. A timer on the
 * watchdog's own thread calls check, which compares that stamp with now. The timer either restarts
 * on every beat of a shared BootClockBeat or, with no beat, is a coarse QTimer firing every
 * intervalMs.
 */
#include "Watchdog.h"

#include "Platform/BootClock/BootClock.h"
#include "QuillmereCore/Logger.h"

#include <QTimer>

#include <cstdlib>
#include <ctime>

namespace quillmere {

double Watchdog::systemUptime()
{
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // For example, tv_sec 12 and tv_nsec 500000000 give 12.5 seconds.
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// The default exit is std::_Exit, which skips destructors and atexit handlers. The stamp starts at
// construction, so the limit counts from here.
Watchdog::Watchdog(Uptime uptime, Exit exit, int intervalMs, std::shared_ptr<const BootClockBeat> beat)
    : m_uptime(std::move(uptime))
    , m_exit(exit ? std::move(exit) : Exit([](int status) { std::_Exit(status); }))
    , m_lastProgress(m_uptime())
    , m_thread(std::make_unique<QThread>())
{
    m_thread->setObjectName(QStringLiteral("watchdog"));
    // The timer lives on the watchdog's own thread, so a reading that hangs the
    // rest of the agent cannot hold the check back.
    if (beat) {
        // Made on that thread, as its notifier must be.
        QObject::connect(
            m_thread.get(), &QThread::started, m_thread.get(),
            [this, beat] {
                auto* timer = new BootClockTimer;
                QObject::connect(timer, &BootClockTimer::fired, timer, [this, timer, beat] {
                    check();
                    timer->startOnBeat(*beat);
                });
                // A direct connection deletes the timer on the watchdog's thread as that thread
                // finishes, the thread the timer was made on.
                QObject::connect(m_thread.get(), &QThread::finished, timer, [timer] { delete timer; },
                                 Qt::DirectConnection);
                timer->startOnBeat(*beat);
            },
            Qt::DirectConnection);
        m_thread->start();
        return;
    }
    auto* timer = new QTimer;
    timer->setTimerType(Qt::VeryCoarseTimer);
    timer->setInterval(intervalMs);
    timer->moveToThread(m_thread.get());
    QObject::connect(timer, &QTimer::timeout, timer, [this] { check(); });
    QObject::connect(m_thread.get(), &QThread::started, timer, qOverload<>(&QTimer::start));
    QObject::connect(m_thread.get(), &QThread::finished, timer, &QObject::deleteLater);
    m_thread->start();
}

Watchdog::~Watchdog()
{
    m_thread->quit();
    m_thread->wait();
}

void Watchdog::recordProgress()
{
    const double now = m_uptime();
    const std::lock_guard guard(m_lock);
    m_lastProgress = now;
}

void Watchdog::check()
{
    const double now = m_uptime();
    double elapsed;
    {
        const std::lock_guard guard(m_lock);
        elapsed = now - m_lastProgress;
    }
    // Only elapsed time strictly above the limit ends the process; equal time passes.
    if (elapsed <= limitSeconds)
        return;
    qCCritical(Logger::quillmere(LogCategory::agent),
               "No reading for %lld s of awake time: quitting so launchd restarts the agent",
               static_cast<long long>(elapsed));
    m_exit(exitStatus);
}

} // namespace quillmere
