#pragma once

#include "Telemetry/DiagnosticSource.h"

#include <QObject>
#include <QThread>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace quillmere {

class BootClockBeat;

// Where the process's use stops being ordinary.
struct DiagnosticLimits {
    double hangSeconds = 2;         // the main thread answers no later than this
    double cpuWindow = 180;         // seconds of time over which processor use is judged
    double cpuSeconds = 90;         // the most processor time within one window
    double writeWindow = 86400;     // seconds over which disk writes are summed
    double writtenBytes = 1e9;      // the most bytes written within one window
    // How often the main thread is asked to answer and the use is checked:
    // once a minute, the agent's own beat, so that watching costs next to
    // nothing on battery. A hang shows when a ping falls within it.
    double pingInterval = 60;
};

// The diagnostics of the program's own process, watched from within: a main
// thread that stops answering (a hang), processor use far beyond a
// background program's share, and disk writes beyond a day's budget. Each
// finding is delivered as a payload of its own, at once.
class ProcessDiagnosticSource final : public DiagnosticSource {
public:
    // What the process has used since it started.
    struct Usage {
        double cpuSeconds = 0;
        double writtenBytes = 0;
    };
    using Limits = DiagnosticLimits;
    // Who the process is, as each diagnostic names it.
    struct Build {
        QString version;
        QString number;
        QString system;
    };

    // The process's own usage, from the kernel.
    static Usage ownUsage();

    // Watches from a thread of its own, the main thread being the thread of
    // the application object. clock counts seconds, also during sleep. With
    // a beat, pings at its times instead of every ping interval, so that
    // watching wakes the machine only when the program's own work does.
    ProcessDiagnosticSource(Build build, Limits limits = {}, std::function<Usage()> usage = ownUsage,
                            std::function<double()> clock = nullptr, std::shared_ptr<const BootClockBeat> beat = nullptr);
    ~ProcessDiagnosticSource() override;

    void subscribe(Subscriber subscriber) override;

    // Judges the usage once; the watching thread does so with every ping.
    void check();

private:
    void ping();
    void deliver(DiagnosticPayload payload);
    Diagnostic diagnostic(const char* kind, double measure) const;

    Build m_build;
    Limits m_limits;
    std::function<Usage()> m_usage;
    std::function<double()> m_clock;
    std::mutex m_lock;
    Subscriber m_subscriber; // under m_lock
    // The start of each window and the usage then; under m_lock.
    double m_cpuFrom = 0;
    double m_cpuAtStart = 0;
    double m_writesFrom = 0;
    double m_writtenAtStart = 0;
    std::atomic<bool> m_pingWaiting = false;
    std::unique_ptr<QObject> m_mainContext; // lives on the main thread
    QThread m_thread;
    std::unique_ptr<QObject> m_watcher; // lives on m_thread
};

} // namespace quillmere
