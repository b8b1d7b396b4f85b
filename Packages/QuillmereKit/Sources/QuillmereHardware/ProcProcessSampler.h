#pragma once

#include "QuillmereHardware/HardwareError.h"
#include "QuillmereHardware/ProcessSampler.h"

#include "Platform/HostStatistics/HostStatistics.h"
#include "Platform/ProcessCounters/ProcessCounters.h"
#include "Platform/ProcessTable/ProcessTable.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

namespace quillmere {

// Per-process CPU and energy impact on a Linux machine, sampled in-process from
// the kernel's counters (no tool is started): two readings of every process's
// processor ticks and wake-ups give its rates over the time between them. This
// program is never listed.
// Linux keeps no GPU time per process: the GPU share is 0, unknown. Holds only
// its settings; any number of samples and streams may run at once.
class ProcProcessSampler final : public ProcessSampler {
public:
    // The time between the two readings of a one-shot sample.
    static constexpr std::chrono::milliseconds oneShotSpan {1000};
    // What one wake-up costs, counted as seconds of busy processor.
    static constexpr double wakeupCost = 200e-6;

    // clock dates the activities; uptime times the readings (a clock that
    // stands still while the machine sleeps).
    explicit ProcProcessSampler(SystemRoot root, ActivityClock clock = systemClockSeconds,
                                ProcessCounters::Clock uptime = ProcessCounters::monotonicSeconds);

    // One activity over one second, read on a pool thread. The future holds
    // HardwareError when the processors' or the processes' counters cannot be
    // read.
    QFuture<ProcessActivity> sample() override;

    using ProcessSampler::stream;

    // An activity every `every` seconds, each over the time since the reading
    // before it; ends with HardwareError when a reading fails.
    ProcessActivityStream stream(int every) override;

    // The machine's counters, read one process after the other.
    struct Reading {
        struct Process {
            ProcessCounts counts;
            // Its executable's path; none for a kernel thread and a process
            // whose executable cannot be read (one that is ending, or not ours
            // to see).
            std::optional<QString> executable;
        };
        // When the reading began, by the uptime clock.
        double startedAt = 0;
        // The machine's logical processors.
        std::size_t processors = 0;
        // Lowest pid first, each with the moment it was read.
        std::vector<Process> processes;
    };

    // The readings of one sample or stream, one after the other. Each takes
    // over from the reading before it what cannot have changed: the open files
    // of the processes still there, and the executable's path of each process
    // still running the same program. Used by one thread at a time; the
    // sampler must outlive it.
    class Reader {
    public:
        explicit Reader(const ProcProcessSampler& sampler);
        // The counters now. Throws HardwareError when the processors or the
        // processes cannot be read.
        Reading read();

    private:
        const ProcProcessSampler& m_sampler;
        ProcessCounters m_counters;
        std::vector<Reading::Process> m_last;
    };

    // The counters now, read afresh. Throws as Reader::read().
    Reading read() const;

    // The activity between two readings, the earlier first: processes there
    // at the later one, but this program and those without a path or name,
    // highest energy impact first. Throws HardwareError when no time passed
    // between them.
    ProcessActivity activity(const Reading& before, const Reading& after) const;

private:
    SystemRoot m_root;
    ProcHostStatistics m_host;
    ProcessTable m_table;
    // This program, learnt once: its pid does not change while it runs.
    pid_t m_own = 0;
    ActivityClock m_clock;
    ProcessCounters::Clock m_uptime;
};

} // namespace quillmere
