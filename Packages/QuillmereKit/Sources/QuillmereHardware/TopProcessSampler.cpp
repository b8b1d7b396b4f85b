#include "QuillmereHardware/TopProcessSampler.h"

#include "QuillmereHardware/Command.h"
#include "QuillmereHardware/ProcessPath.h"
#include "QuillmereHardware/RunningProcess.h"

#include <algorithm>
#include <chrono>

namespace quillmere {
namespace {

const QString topPath = QStringLiteral("/usr/bin/top");

QStringList topArguments(int samples, int interval)
{
    return {QStringLiteral("-l"), QString::number(samples), QStringLiteral("-s"), QString::number(interval),
            QStringLiteral("-stats"), QStringLiteral("pid,cpu,power")};
}

// GPU shares between readings of the accelerators' GPU times: each reading is
// compared with the one before it, over the seconds between the two.
class GPUShare {
public:
    explicit GPUShare(const SystemRoot& root)
        : m_registry(root)
        , m_previous(GPUTime::read(m_registry))
        , m_noted(std::chrono::steady_clock::now())
    {
    }

    GPUTime::Percents refresh()
    {
        GPUTime::Times now = GPUTime::read(m_registry);
        const auto at = std::chrono::steady_clock::now();
        const double seconds = std::chrono::duration<double>(at - m_noted).count();
        GPUTime::Percents percents = GPUTime::percent(m_previous, now, seconds);
        m_previous = std::move(now);
        m_noted = at;
        return percents;
    }

private:
    Registry m_registry;
    GPUTime::Times m_previous;
    std::chrono::steady_clock::time_point m_noted;
};

} // namespace

TopProcessSampler::TopProcessSampler(SystemRoot root, ActivityClock clock)
    : m_root(std::move(root))
    , m_clock(std::move(clock))
{
}

QFuture<ProcessActivity> TopProcessSampler::sample()
{
    return onPool([root = m_root, clock = m_clock] { return sampleNow(root, clock); });
}

ProcessActivity TopProcessSampler::sampleNow(const SystemRoot& root, const ActivityClock& clock)
{
    GPUShare gpu(root);
    const QByteArray output = Command(root).run(topPath, topArguments(2, 1), timeout);
    const GPUTime::Percents percents = gpu.refresh();

    const QString text = QString::fromUtf8(output);
    TopOutputParser parser;
    std::optional<Rows> last;
    for (const QStringView line : QStringView(text).split(u'\n')) {
        if (auto rows = parser.feed(line))
            last = std::move(rows);
    }
    // A second sample cut short still counts; the first one never does. Output
    // without a process in a second sample is no sample at all (a top that
    // rejected its arguments yet exited 0), not a machine without processes.
    Rows rows = last ? std::move(*last) : parser.samplesStarted() >= 2 ? parser.rows() : Rows {};
    if (rows.empty())
        throw noSample();
    return activity(rows, percents, std::nullopt, ProcessTable(root), clock);
}

HardwareError TopProcessSampler::noSample()
{
    return HardwareError::commandFailed(topPath + QStringLiteral(" printed no sample"));
}

ProcessActivityStream TopProcessSampler::stream(int every)
{
    auto tool = std::make_shared<RunningProcess>(m_root, topPath, topArguments(0, every));
    auto produce = [tool, root = m_root, clock = m_clock](ProcessActivityStream::Continuation continuation) {
        ProcessLines lines = tool->start();
        // Ended while top was starting: the end's stop() may have come too early.
        if (continuation.isTerminated()) {
            tool->stop();
            return;
        }
        const ProcessTable table(root);
        TopOutputParser parser;
        GPUShare gpu(root);
        GPUTime::Percents percents;
        bool yielded = false;
        while (const auto line = lines.nextLine()) {
            if (continuation.isTerminated())
                return;
            // GPU times are read once a sample, as its header arrives.
            if (line->startsWith(QLatin1String("Processes:")))
                percents = gpu.refresh();
            if (const auto rows = parser.feed(*line)) {
                continuation.yield(activity(*rows, percents, tool->pid(), table, clock));
                yielded = true;
            }
        }
        // A top that ends before its second sample never sampled: its
        // consumer hears of the failure rather than of an ordinary end.
        if (!yielded && !continuation.isTerminated())
            throw noSample();
    };
    return ProcessActivityStream(std::move(produce), [tool] { tool->stop(); });
}

ProcessActivity TopProcessSampler::activity(const Rows& rows, const GPUTime::Percents& gpu,
                                            std::optional<pid_t> topPID, const ProcessTable& table,
                                            const ActivityClock& clock)
{
    const pid_t ownPID = table.ownPid();
    std::vector<ProcessSample> processes;
    processes.reserve(rows.size());
    for (const TopOutputParser::Row& row : rows) {
        if (row.pid == ownPID || (topPID && row.pid == *topPID))
            continue;
        auto path = ProcessPath::of(table, row.pid);
        if (!path || *path == topPath)
            continue;
        // An XPC service works for the app that started it: count it there.
        if (path->contains(QLatin1String(".xpc/"))) {
            const pid_t responsible = table.responsiblePid(row.pid);
            if (responsible > 0 && responsible != row.pid) {
                if (responsible == ownPID)
                    continue;
                if (auto app = ProcessPath::of(table, responsible))
                    path = std::move(app);
            }
        }
        const auto share = gpu.find(row.pid);
        processes.push_back({row.pid, *path, row.cpu, row.power, share == gpu.end() ? 0.0 : share->second});
    }
    std::stable_sort(processes.begin(), processes.end(),
                     [](const ProcessSample& a, const ProcessSample& b) { return a.energyImpact > b.energyImpact; });
    return {clock(), std::move(processes)};
}

} // namespace quillmere
