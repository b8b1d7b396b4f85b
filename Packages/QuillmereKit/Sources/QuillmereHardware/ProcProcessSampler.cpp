#include "QuillmereHardware/ProcProcessSampler.h"

#include "QuillmereHardware/CBufferText.h"
#include "QuillmereHardware/DecimalRounding.h"
#include "QuillmereHardware/ProcessPath.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <thread>

namespace quillmere {
namespace {

// The kernel's clock ticks per second, the unit of every tick count it reports.
double ticksPerSecond()
{
    static const double ticks = [] {
        const long configured = sysconf(_SC_CLK_TCK);
        return configured > 0 ? static_cast<double>(configured) : 100.0;
    }();
    return ticks;
}

// How far a counter went from one reading to the next; a process that was not
// there before (or whose pid now names another process) counts from its start.
// A thread that ended takes its switches with it, so a sum can go back: no
// negative counts.
std::uint64_t advance(std::uint64_t later, std::uint64_t earlier)
{
    return later > earlier ? later - earlier : 0;
}

// Whether two readings of a pid are of one process running one program: a
// process keeps its pid and start time when it runs another program, but its
// name and where its code and stack lie change with it.
bool sameProgram(const ProcessCounts& a, const ProcessCounts& b)
{
    return a.pid == b.pid && a.startTime == b.startTime && a.codeStart == b.codeStart
        && a.stackStart == b.stackStart && a.name == b.name;
}

std::optional<QString> executableOf(const ProcessTable& table, pid_t pid)
{
    std::array<char, ProcessPath::bufferSize> buffer {};
    if (table.pidPath(pid, buffer.data(), ProcessPath::bufferSize) > 0)
        return stringFromCBuffer(buffer);
    return std::nullopt;
}

// The executable's path or, for a kernel thread and a process whose executable
// cannot be read, its name.
std::optional<QString> pathOf(const ProcProcessSampler::Reading::Process& process)
{
    if (process.executable)
        return process.executable;
    if (process.counts.name.isEmpty())
        return std::nullopt;
    return QString::fromUtf8(process.counts.name);
}

} // namespace

ProcProcessSampler::ProcProcessSampler(SystemRoot root, ActivityClock clock, ProcessCounters::Clock uptime)
    : m_root(root)
    , m_host(root)
    , m_table(root)
    , m_own(m_table.ownPid())
    , m_clock(std::move(clock))
    , m_uptime(std::move(uptime))
{
}

QFuture<ProcessActivity> ProcProcessSampler::sample()
{
    return onPool([sampler = *this] {
        Reader reader(sampler);
        const Reading before = reader.read();
        std::this_thread::sleep_for(oneShotSpan);
        return sampler.activity(before, reader.read());
    });
}

ProcessActivityStream ProcProcessSampler::stream(int every)
{
    const auto interval = std::chrono::seconds(std::max(every, 1));
    return ProcessActivityStream([sampler = *this, interval](ProcessActivityStream::Continuation continuation) {
        Reader reader(sampler);
        Reading before = reader.read();
        auto next = std::chrono::steady_clock::now() + interval;
        while (continuation.sleepUntil(next)) {
            Reading after = reader.read();
            continuation.yield(sampler.activity(before, after));
            before = std::move(after);
            // Keep to the interval's beat, but after a stall (a suspended
            // machine) start a new one rather than catch up in a burst.
            next = std::max(next + interval, std::chrono::steady_clock::now());
        }
    });
}

ProcProcessSampler::Reader::Reader(const ProcProcessSampler& sampler)
    : m_sampler(sampler)
    , m_counters(sampler.m_root, sampler.m_uptime)
{
}

ProcProcessSampler::Reading ProcProcessSampler::Reader::read()
{
    Reading reading;
    reading.startedAt = m_sampler.m_uptime();
    const auto processors = m_sampler.m_host.processorLoad();
    if (!processors)
        throw HardwareError::commandFailed(QStringLiteral("/proc/stat holds no processor times"));
    reading.processors = processors->size();
    std::vector<ProcessCounts> all = m_counters.readAll();
    if (all.empty())
        throw HardwareError::commandFailed(QStringLiteral("/proc lists no process"));
    reading.processes.reserve(all.size());
    auto earlier = m_last.cbegin();
    for (ProcessCounts& counts : all) {
        // Both lists are in pid order: one walk finds each earlier reading.
        while (earlier != m_last.cend() && earlier->counts.pid < counts.pid)
            ++earlier;
        std::optional<QString> executable;
        if (earlier != m_last.cend() && sameProgram(earlier->counts, counts))
            executable = earlier->executable;
        else if (!counts.kernelThread)
            executable = executableOf(m_sampler.m_table, counts.pid);
        reading.processes.push_back({std::move(counts), std::move(executable)});
    }
    m_last = reading.processes;
    return reading;
}

ProcProcessSampler::Reading ProcProcessSampler::read() const
{
    return Reader(*this).read();
}

// CPU is each process's ticks between its two readings over the ticks of one
// processor in the same time, as a percentage: a fully busy processor counts
// 100, a process busy on four counts 400. Each process is timed between its
// own two readings rather than the readings' starts: on a busy machine the
// reader may wait long between one process and the next.
//
// Energy impact is a unitless score on that same scale: the processor time a
// process used, plus what its wake-ups cost beyond it. A processor leaving an
// idle state to run a thread that has been woken pays for waking up, for
// refilling caches and for staying awake a little longer, whether or not the
// thread then does much: a program waking a thousand times a second drains a
// battery even at 1 % CPU. Each wake-up is therefore counted as wakeupCost
// seconds of busy processor. Wake-ups are the voluntary context switches of
// the process's threads: each is a wait, and each wait ends in one. Involuntary
// switches are left out: they happen to threads that were running anyway.
// Both figures keep one decimal, as the CPU column of a process tool does.
ProcessActivity ProcProcessSampler::activity(const Reading& before, const Reading& after) const
{
    if (!(after.startedAt > before.startedAt))
        throw HardwareError::commandFailed(QStringLiteral("no time passed between two readings of /proc"));
    const double mostPercent = 100.0 * static_cast<double>(after.processors);

    std::vector<ProcessSample> processes;
    processes.reserve(after.processes.size());
    auto earlier = before.processes.begin();
    for (const Reading::Process& process : after.processes) {
        const ProcessCounts& now = process.counts;
        if (now.pid == m_own)
            continue;
        // Both lists are in pid order: one walk finds each earlier reading.
        earlier = std::lower_bound(earlier, before.processes.end(), now.pid,
                                   [](const Reading::Process& p, pid_t pid) { return p.counts.pid < pid; });
        const ProcessCounts* then = earlier != before.processes.end() && earlier->counts.pid == now.pid
                && earlier->counts.startTime == now.startTime
            ? &earlier->counts
            : nullptr;
        const std::uint64_t ticks = advance(now.cpuTicks, then ? then->cpuTicks : 0);
        const std::uint64_t wakeups = advance(now.voluntarySwitches, then ? then->voluntarySwitches : 0);
        // A process that came since the earlier reading began did all it did after that.
        const double seconds = now.readAt - (then ? then->readAt : before.startedAt);
        if (!(seconds > 0))
            continue;

        auto path = pathOf(process);
        if (!path)
            continue;
        const double cpu = std::min(static_cast<double>(ticks) / (seconds * ticksPerSecond()) * 100.0, mostPercent);
        const double wakeupPercent = static_cast<double>(wakeups) / seconds * wakeupCost * 100.0;
        processes.push_back({now.pid, std::move(*path), roundedTo(cpu, 10), roundedTo(cpu + wakeupPercent, 10), std::nullopt});
    }
    std::stable_sort(processes.begin(), processes.end(),
                     [](const ProcessSample& a, const ProcessSample& b) { return a.energyImpact > b.energyImpact; });
    return {m_clock(), std::move(processes)};
}

} // namespace quillmere
