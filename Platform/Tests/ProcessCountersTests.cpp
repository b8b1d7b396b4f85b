#include "Platform/ProcessCounters/ProcessCounters.h"

#include "TestSupport/FakeProc.h"
#include "TestSupport/TestSupport.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>

using namespace quillmere;

namespace {
namespace QUILLMERE_UNIT_ID {

namespace {

constexpr double readAt = 4711.25;

ProcessCounters counters(const QTemporaryDir& root)
{
    return ProcessCounters(SystemRoot(root.path()), [] { return readAt; });
}

} // namespace

TEST(ProcessCounters, ReadsTicksStartAndSwitchesOfEveryThread)
{
    QTemporaryDir root;
    const test::FakeProc proc(root.path());
    proc.write({1, "systemd", 5, 300, 200, {40}, "/usr/lib/systemd/systemd"});
    // A name with spaces and parentheses of its own.
    proc.write({77, "Web (Content) x", 900, 1200, 34, {10, 20, 30}, "/usr/lib/firefox/firefox"});
    proc.write({2, "kthreadd", 0, 0, 3, {120}, {}});

    const std::vector<ProcessCounts> expected {
        {1, "systemd", false, 5, 500, 40, readAt},
        {2, "kthreadd", true, 0, 3, 120, readAt},
        // Switches of all three threads, not the main thread's alone.
        {77, "Web (Content) x", false, 900, 1234, 60, readAt},
    };
    EXPECT_EQ(counters(root).readAll(), expected);
}

TEST(ProcessCounters, LeavesOutWhatDoesNotReadAsTheKernelWritesIt)
{
    struct Case {
        const char* name;
        const char* file;
        QByteArray contents;
    };
    const Case cases[] = {
        {"stat of another pid", "stat", "99 (x) S 1 1 0 0 -1 0 0 0 0 0 5 5 0 0 20 0 1 0 7 0 0\n"},
        {"stat cut short", "stat", "42 (x) S 1 1 0 0 -1 0 0 0 0 0 5 5 0 0 20 0 1 0\n"},
        {"stat without a name", "stat", "42 x S 1 1 0 0 -1 0 0 0 0 0 5 5 0 0 20 0 1 0 7 0 0\n"},
        {"ticks not a number", "stat", "42 (x) S 1 1 0 0 -1 0 0 0 0 0 5x 5 0 0 20 0 1 0 7 0 0\n"},
        {"flags not a number", "stat", "42 (x) S 1 1 0 0 -1 x 0 0 0 0 5 5 0 0 20 0 1 0 7 0 0\n"},
        {"status without switches", "status", "Name:\tx\nThreads:\t1\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir root;
        const test::FakeProc proc(root.path());
        proc.write({1, "init", 1, 1, 1, {1}, "/sbin/init"});
        proc.write({42, "x", 7, 5, 5, {3}, "/usr/bin/x"});
        test::writeFile(root.filePath("proc/42/") + c.file, c.contents);
        EXPECT_EQ(counters(root).readAll(), std::vector<ProcessCounts> {(ProcessCounts {1, "init", false, 1, 2, 1, readAt})});
    }
}

TEST(ProcessCounters, ThreadsThatCannotBeListedLeaveTheMainThreadsCount)
{
    QTemporaryDir root;
    const test::FakeProc proc(root.path());
    proc.write({50, "worker", 3, 10, 0, {4, 5}, "/usr/bin/worker"});
    QDir(root.filePath("proc/50/task")).removeRecursively();
    EXPECT_EQ(counters(root).read(50), (ProcessCounts {50, "worker", false, 3, 10, 4, readAt}));
    EXPECT_EQ(counters(root).read(51), std::nullopt);
}

TEST(ProcessCounters, ReadsTheLiveMachineUnderTheSlashRoot)
{
    const double before = ProcessCounters::monotonicSeconds();
    const auto all = ProcessCounters(SystemRoot("/")).readAll();
    const auto own = std::find_if(all.begin(), all.end(), [](const ProcessCounts& c) { return c.pid == getpid(); });
    ASSERT_NE(own, all.end());
    EXPECT_GT(own->startTime, 0u);
    EXPECT_GE(own->readAt, before);
    EXPECT_LE(own->readAt, ProcessCounters::monotonicSeconds());
    EXPECT_TRUE(std::is_sorted(all.begin(), all.end(), [](const auto& a, const auto& b) { return a.pid < b.pid; }));
}

namespace {

// The files this test process has open.
int openFiles()
{
    return int(QDir("/proc/self/fd").entryList(QDir::Files | QDir::System).size());
}

} // namespace

TEST(ProcessCounters, ReadsKeptFilesAgainInPlaceAndANewcomerAfresh)
{
    QTemporaryDir root;
    const test::FakeProc proc(root.path());
    proc.write({10, "stays", 5, 100, 0, {7}, "/usr/bin/stays"});
    proc.write({20, "ends", 6, 100, 0, {7}, "/usr/bin/ends"});
    proc.write({30, "reused", 7, 100, 0, {7}, "/usr/bin/reused"});
    ProcessCounters reader = counters(root);
    ASSERT_EQ(reader.readAll().size(), 3u);

    proc.write({10, "stays", 5, 150, 0, {9, 4}, "/usr/bin/stays"});
    proc.remove(20);
    // The pid names another process now: a later start, counting from its own.
    proc.write({30, "newcomer", 900, 3, 0, {1}, "/usr/bin/newcomer"});
    proc.write({40, "arrives", 950, 2, 0, {0}, "/usr/bin/arrives"});
    const std::vector<ProcessCounts> expected {
        {10, "stays", false, 5, 150, 13, readAt},
        {30, "newcomer", false, 900, 3, 1, readAt},
        {40, "arrives", false, 950, 2, 0, readAt},
    };
    EXPECT_EQ(reader.readAll(), expected);
}

TEST(ProcessCounters, AProcessOfOneThreadThatHasNotRunIsNotReadAgain)
{
    QTemporaryDir root;
    const test::FakeProc proc(root.path());
    proc.write({10, "idle", 5, 100, 0, {7}, "/usr/bin/idle", 0, 4000});
    proc.write({20, "pool", 6, 100, 0, {7, 1}, "/usr/bin/pool", 0, 4000});
    proc.write({30, "busy", 7, 100, 0, {7}, "/usr/bin/busy", 0, 4000});
    double now = 100;
    ProcessCounters reader(SystemRoot(root.path()), [&now] { return now; });
    ASSERT_EQ(reader.readAll().size(), 3u);

    // Files that would tell otherwise show which were read: the idle
    // process's main thread has not run, the pool's other thread may have.
    now = 102;
    proc.write({10, "idle", 5, 150, 0, {9}, "/usr/bin/idle", 0, 4000});
    proc.write({20, "pool", 6, 150, 0, {9, 2}, "/usr/bin/pool", 0, 4000});
    proc.write({30, "busy", 7, 150, 0, {9}, "/usr/bin/busy", 0, 5000});
    const std::vector<ProcessCounts> expected {
        {10, "idle", false, 5, 100, 7, 102},
        {20, "pool", false, 6, 150, 11, 102},
        {30, "busy", false, 7, 150, 9, 102},
    };
    EXPECT_EQ(reader.readAll(), expected);
}

TEST(ProcessCounters, KeepsItsFilesWithinItsLimitAndClosesThemWhenDropped)
{
    QTemporaryDir root;
    const test::FakeProc proc(root.path());
    for (pid_t pid = 100; pid < 120; ++pid)
        proc.write({pid, "p", 1, 1, 1, {1}, "/usr/bin/p"});

    const int before = openFiles();
    {
        ProcessCounters reader = counters(root);
        ASSERT_EQ(reader.readAll().size(), 20u);
        // "stat" and "status"; these processes have no "schedstat".
        EXPECT_EQ(openFiles(), before + 40);
        // Read again, the same files serve.
        ASSERT_EQ(reader.readAll().size(), 20u);
        EXPECT_EQ(openFiles(), before + 40);
    }
    EXPECT_EQ(openFiles(), before);

    // A low open-file limit keeps files for fewer processes; all are still read.
    rlimit saved {};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
    rlimit low = saved;
    low.rlim_cur = std::min<rlim_t>(saved.rlim_max, 40 + rlim_t(before));
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
    {
        ProcessCounters reader = counters(root);
        const std::size_t limit = reader.keptFilesLimit();
        EXPECT_EQ(limit, std::size_t(low.rlim_cur / 4));
        EXPECT_EQ(reader.readAll().size(), 20u);
        // Room is made for three files a process.
        EXPECT_EQ(openFiles(), before + int(limit / 3 * 2));
    }
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &saved), 0);
}
} // namespace QUILLMERE_UNIT_ID
} // namespace
