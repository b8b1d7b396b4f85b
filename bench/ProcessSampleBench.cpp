// What one Linux process sample costs this program: the processor time of
// reading every process's counters and turning two readings into an activity.
//
//   process-sample-bench [processes [milliseconds]]
//
// Readings are taken the given time apart (default 2000, a live stream's
// beat): the longer the time, the more processes have run meanwhile and must
// be read in full.
// Idle child processes are started first until the machine has at least the
// given number of processes (default 300), so that the figure is for a
// desktop's worth of them whatever machine it runs on.

#include "QuillmereHardware/ProcProcessSampler.h"

#include "Platform/ProcessCounters/ProcessCounters.h"

#include <QCoreApplication>
#include <QTextStream>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <time.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

using namespace quillmere;

namespace {

double threadMilliseconds()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Idle children, ended when dropped.
class Sleepers {
public:
    explicit Sleepers(std::size_t count)
    {
        char program[] = "/bin/sleep";
        char duration[] = "600";
        char* arguments[] = {program, duration, nullptr};
        for (std::size_t i = 0; i < count; ++i) {
            pid_t pid = 0;
            if (posix_spawn(&pid, program, nullptr, nullptr, arguments, environ) == 0)
                m_pids.push_back(pid);
        }
    }
    ~Sleepers()
    {
        for (const pid_t pid : m_pids) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    }

private:
    std::vector<pid_t> m_pids;
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    std::size_t wanted = 300;
    if (argc > 1)
        std::from_chars(argv[1], argv[1] + std::strlen(argv[1]), wanted);
    int gap = 2000;
    if (argc > 2)
        std::from_chars(argv[2], argv[2] + std::strlen(argv[2]), gap);

    const SystemRoot root("/");
    const std::size_t present = ProcessCounters(root).readAll().size();
    const Sleepers sleepers(wanted > present ? wanted - present : 0);

    const ProcProcessSampler sampler(root);
    constexpr int rounds = 20;
    std::vector<double> cpu;
    std::vector<double> wall;
    std::size_t listed = 0;
    // A stream's first reading opens every process's files and reads every
    // path; the readings after it take over what has not changed.
    ProcProcessSampler::Reader reader(sampler);
    const double firstCpu = threadMilliseconds();
    ProcProcessSampler::Reading before = reader.read();
    const double firstReading = threadMilliseconds() - firstCpu;
    for (int i = 0; i < rounds; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(std::max(gap, 10)));
        const double startCpu = threadMilliseconds();
        const auto startWall = std::chrono::steady_clock::now();
        ProcProcessSampler::Reading after = reader.read();
        listed = sampler.activity(before, after).processes.size();
        cpu.push_back(threadMilliseconds() - startCpu);
        wall.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - startWall).count());
        before = std::move(after);
    }

    QTextStream(stdout) << "one process sample: " << before.processes.size() << " processes read, " << listed
                        << " listed; processor time " << QString::number(median(cpu), 'f', 2) << " ms, wall time "
                        << QString::number(median(wall), 'f', 2) << " ms (median of " << rounds
                        << "); a stream's first reading " << QString::number(firstReading, 'f', 2) << " ms\n";
    return 0;
}
