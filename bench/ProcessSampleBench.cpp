// What one Linux process sample costs this program: the processor time of
// reading every process's counters and turning two readings into an activity.
//
//   process-sample-bench [processes [milliseconds [threads]]]
//
// Readings are taken the given time apart (default 2000, a live stream's
// beat): the longer the time, the more processes have run meanwhile and must
// be read in full.
// Idle child processes are started first until the machine has at least the
// given number of processes (default 300), so that the figure is for a
// desktop's worth of them whatever machine it runs on. Each child holds the
// given number of threads (default 5, about a desktop's average), all asleep
// but for one that wakes every few seconds, as a desktop program's do.

#include "QuillmereHardware/ProcProcessSampler.h"

#include "Platform/ProcessCounters/ProcessCounters.h"

#include <QCoreApplication>
#include <QFile>
#include <QTextStream>

#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <time.h>

#include <algorithm>
#include <array>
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

// This thread's processor time so far in the kernel, in milliseconds: where
// most of a sample's time goes.
double threadKernelMilliseconds()
{
    rusage usage {};
    getrusage(RUSAGE_THREAD, &usage);
    return static_cast<double>(usage.ru_stime.tv_sec) * 1e3 + static_cast<double>(usage.ru_stime.tv_usec) / 1e3;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// What an idle child runs: threads that sleep, one of them waking now and
// then, until the bench ends it.
[[noreturn]] void idleChild(int threads)
{
    for (int i = 1; i < threads; ++i)
        std::thread([first = i == 1] {
            for (;;)
                ::poll(nullptr, 0, first ? 3000 : -1);
        }).detach();
    for (;;)
        ::pause();
}

// Idle children, ended when dropped.
class Sleepers {
public:
    Sleepers(std::size_t count, const char* self, int threads)
    {
        char mode[] = "--idle-child";
        std::array<char, 16> threadCount {};
        std::to_chars(threadCount.data(), threadCount.data() + threadCount.size() - 1, threads);
        char* arguments[] = {const_cast<char*>(self), mode, threadCount.data(), nullptr};
        for (std::size_t i = 0; i < count; ++i) {
            pid_t pid = 0;
            if (posix_spawn(&pid, self, nullptr, nullptr, arguments, environ) == 0)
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
    if (argc == 3 && std::strcmp(argv[1], "--idle-child") == 0) {
        int threads = 1;
        std::from_chars(argv[2], argv[2] + std::strlen(argv[2]), threads);
        idleChild(threads);
    }
    QCoreApplication application(argc, argv);
    std::size_t wanted = 300;
    if (argc > 1)
        std::from_chars(argv[1], argv[1] + std::strlen(argv[1]), wanted);
    int gap = 2000;
    if (argc > 2)
        std::from_chars(argv[2], argv[2] + std::strlen(argv[2]), gap);
    int threads = 5;
    if (argc > 3)
        std::from_chars(argv[3], argv[3] + std::strlen(argv[3]), threads);

    const SystemRoot root("/");
    const std::size_t present = ProcessCounters(root).readAll().size();
    const QByteArray self = QFile::encodeName(QCoreApplication::applicationFilePath());
    const Sleepers sleepers(wanted > present ? wanted - present : 0, self.constData(), std::max(threads, 1));

    const ProcProcessSampler sampler(root);
    constexpr int rounds = 20;
    std::vector<double> cpu;
    double kernel = 0;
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
        const double startKernel = threadKernelMilliseconds();
        const auto startWall = std::chrono::steady_clock::now();
        ProcProcessSampler::Reading after = reader.read();
        listed = sampler.activity(before, after).processes.size();
        cpu.push_back(threadMilliseconds() - startCpu);
        kernel += threadKernelMilliseconds() - startKernel;
        wall.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - startWall).count());
        before = std::move(after);
    }

    QTextStream(stdout) << "one process sample: " << before.processes.size() << " processes read, " << listed
                        << " listed; processor time " << QString::number(median(cpu), 'f', 2) << " ms ("
                        << QString::number(kernel / rounds, 'f', 2) << " ms of it in the kernel, on average), wall time "
                        << QString::number(median(wall), 'f', 2) << " ms (median of " << rounds
                        << "); a stream's first reading " << QString::number(firstReading, 'f', 2) << " ms\n";
    return 0;
}
