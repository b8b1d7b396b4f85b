/*
 * Watches the running process from a thread of its own for a main thread that stops answering,
 * heavy processor use and heavy disk writing. The constructor records the starting usage and
 * clock, then starts a timer on the watching thread, driven by a beat or by a coarse interval;
 * each firing pings the main thread and checks usage. ping posts a timestamped call to an object
 * on the main thread, and the delay before that call runs is the hang's length. check compares
 * usage since each window began against the limits. Findings become diagnostics through diagnostic
 * and reach the one subscriber through deliver, which reads the subscriber under the lock that
 * also guards the window state.
 */
#include "Telemetry/ProcessDiagnosticSource.h"

#include "Platform/BootClock/BootClock.h"

#include <QCoreApplication>
#include <QTimer>

#include <nlohmann/json.hpp>

#include <sys/resource.h>

namespace quillmere {
namespace {

// Whole seconds plus microseconds as a fraction: tv_sec 3 and tv_usec 500000 give 3.5.
double seconds(const timeval& time)
{
    return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6;
}

} // namespace

ProcessDiagnosticSource::Usage ProcessDiagnosticSource::ownUsage()
{
    rusage usage {};
    // A failed query gives zero usage; its difference from a recorded start is then negative and
    // exceeds no limit.
    if (::getrusage(RUSAGE_SELF, &usage) != 0)
        return {};
    // Linux counts the blocks written in units of 512 bytes.
    return {seconds(usage.ru_utime) + seconds(usage.ru_stime), static_cast<double>(usage.ru_oublock) * 512};
}

// A null clock falls back to BootClock::now; the watcher object is created here but is moved to
// the new thread only below.
ProcessDiagnosticSource::ProcessDiagnosticSource(Build build, Limits limits, std::function<Usage()> usage,
                                                 std::function<double()> clock, std::shared_ptr<const BootClockBeat> beat)
    : m_build(std::move(build))
    , m_limits(limits)
    , m_usage(std::move(usage))
    , m_clock(clock ? std::move(clock) : std::function<double()>(&BootClock::now))
    , m_watcher(std::make_unique<QObject>())
{
    // Both windows begin now, from the usage at construction, so the first check measures only
    // what was used after that.
    const Usage start = m_usage();
    m_cpuFrom = m_writesFrom = m_clock();
    m_cpuAtStart = start.cpuSeconds;
    m_writtenAtStart = start.writtenBytes;

    // Without an application object there is no main thread to ping: m_mainContext stays null and
    // ping returns at once, while check still runs.
    if (QCoreApplication* application = QCoreApplication::instance()) {
        m_mainContext = std::make_unique<QObject>();
        // Calls queued to this object run on the application's thread, which is how ping measures
        // that thread's delay.
        m_mainContext->moveToThread(application->thread());
    }
    // Moved before the thread starts, so the lambda queued below runs on it and the timers it
    // creates belong to the watching thread.
    m_watcher->moveToThread(&m_thread);
    m_thread.setObjectName(QStringLiteral("Diagnostics"));
    m_thread.start();
    // The timers are created inside the watching thread because a Qt timer must be started from
    // the thread it lives on.
    QMetaObject::invokeMethod(m_watcher.get(), [this, beat] {
        if (beat) {
            auto* timer = new BootClockTimer(m_watcher.get());
            // Each firing pings and checks, then re-arms the timer for the beat's next time.
            QObject::connect(timer, &BootClockTimer::fired, timer, [this, timer, beat] {
                ping();
                check();
                timer->startOnBeat(*beat);
            });
            timer->startOnBeat(*beat);
            return;
        }
        auto* timer = new QTimer(m_watcher.get());
        // A few per cent either way lets the system batch the wake-ups.
        timer->setTimerType(Qt::CoarseTimer);
        QObject::connect(timer, &QTimer::timeout, timer, [this] {
            ping();
            check();
        });
        // The interval in milliseconds: the default of 60 seconds gives 60000.
        timer->start(static_cast<int>(m_limits.pingInterval * 1000));
    });
}

ProcessDiagnosticSource::~ProcessDiagnosticSource()
{
    // Blocks until the timers are deleted on their own thread, so none can fire into an object
    // being destroyed; only then is the thread stopped.
    QMetaObject::invokeMethod(m_watcher.get(), [this] { qDeleteAll(m_watcher->children()); },
                              Qt::BlockingQueuedConnection);
    m_thread.quit();
    m_thread.wait();
}

void ProcessDiagnosticSource::subscribe(Subscriber subscriber)
{
    std::lock_guard hold(m_lock);
    m_subscriber = std::move(subscriber);
}

// The main thread answers a ping when it gets to it; the wait is the hang.
void ProcessDiagnosticSource::ping()
{
    // exchange keeps at most one ping outstanding: while the main thread has not answered, later
    // firings send nothing, so a long hang gives one report whose length is taken when the main
    // thread finally runs the answer.
    if (!m_mainContext || m_pingWaiting.exchange(true))
        return;
    const double sent = m_clock();
    QMetaObject::invokeMethod(m_mainContext.get(), [this, sent] {
        const double waited = m_clock() - sent;
        m_pingWaiting = false;
        // With the default limit of 2 seconds, an answer after 3.4 seconds gives one hang of 3.4
        // seconds; one after 1.9 seconds gives nothing.
        if (waited >= m_limits.hangSeconds) {
            DiagnosticPayload payload;
            payload.hangs.push_back(diagnostic("hangDuration", waited));
            payload.hangs.back().hangSeconds = waited;
            // Delivered from the watching thread, never from the one that hung.
            QMetaObject::invokeMethod(m_watcher.get(), [this, payload] { deliver(payload); });
        }
    });
}

void ProcessDiagnosticSource::check()
{
    const Usage now = m_usage();
    const double at = m_clock();
    DiagnosticPayload payload;
    {
        std::lock_guard hold(m_lock);
        // Processor time since the window began. With the defaults, 95 seconds used 120 seconds
        // into the window is reported with sampledSeconds 120; 40 seconds used by the 180th second
        // reports nothing.
        const double cpu = now.cpuSeconds - m_cpuAtStart;
        if (cpu > m_limits.cpuSeconds) {
            Diagnostic found = diagnostic("totalCPUTime", cpu);
            found.cpuSeconds = cpu;
            found.sampledSeconds = at - m_cpuFrom;
            payload.cpuExceptions.push_back(found);
        }
        // The window restarts after a report, so the same use is not reported again at the next
        // check, and also once it has run its full length.
        if (cpu > m_limits.cpuSeconds || at - m_cpuFrom >= m_limits.cpuWindow) {
            m_cpuFrom = at;
            m_cpuAtStart = now.cpuSeconds;
        }
        // Bytes since the write window began; 1.2e9 bytes against the default 1e9 is reported as
        // 1200 megabytes.
        const double written = now.writtenBytes - m_writtenAtStart;
        if (written > m_limits.writtenBytes) {
            Diagnostic found = diagnostic("totalWritesCaused", written / 1e6);
            found.writtenMegabytes = written / 1e6;
            payload.diskWriteExceptions.push_back(found);
        }
        if (written > m_limits.writtenBytes || at - m_writesFrom >= m_limits.writeWindow) {
            m_writesFrom = at;
            m_writtenAtStart = now.writtenBytes;
        }
    }
    // Delivered after the lock is released, since deliver takes the same lock.
    if (!payload.cpuExceptions.empty() || !payload.diskWriteExceptions.empty())
        deliver(std::move(payload));
}

void ProcessDiagnosticSource::deliver(DiagnosticPayload payload)
{
    Subscriber subscriber;
    {
        std::lock_guard hold(m_lock);
        // Copied under the lock and called outside it, so a subscriber that calls subscribe does
        // not wait on the lock it is running under.
        subscriber = m_subscriber;
    }
    if (subscriber)
        subscriber({std::move(payload)});
}

Diagnostic ProcessDiagnosticSource::diagnostic(const char* kind, double measure) const
{
    Diagnostic made;
    made.applicationBuildVersion = m_build.number;
    made.osVersion = m_build.system;
    made.callStackTree = "{}"; // the process cannot sample its own stacks
    // The measure sits under kind beside the build metadata, for example "hangDuration": 3.4.
    const nlohmann::json json {
        {"diagnosticMetaData",
         {{"appVersion", m_build.version.toStdString()},
          {"appBuildVersion", m_build.number.toStdString()},
          {"osVersion", m_build.system.toStdString()}}},
        {kind, measure},
    };
    made.json = QByteArray::fromStdString(json.dump());
    return made;
}

} // namespace quillmere
