#include "Platform/ProcessCounters/ProcessCounters.h"

#include "TestSupport/FakeProc.h"
#include "TestSupport/TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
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

// The files this test process holds open below folder, by their paths there,
// in order.
QStringList openFilesBelow(const QString& folder)
{
    // As the links name it: a folder that no longer exists has no canonical path.
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    const QString prefix = (canonical.isEmpty() ? folder : canonical) + u'/';
    QStringList below;
    const QDir descriptors("/proc/self/fd");
    for (const QString& name : descriptors.entryList(QDir::Files | QDir::System)) {
        const QString target = QFile::symLinkTarget(descriptors.filePath(name));
        if (target.startsWith(prefix))
            below << target.mid(prefix.size());
    }
    below.sort();
    return below;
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
    // process's main thread has not run, the pool's other thread (of no
    // "schedstat") may have, so the pool is read again but for its main
    // thread's switches.
    now = 102;
    proc.write({10, "idle", 5, 150, 0, {9}, "/usr/bin/idle", 0, 4000});
    proc.write({20, "pool", 6, 150, 0, {9, 2}, "/usr/bin/pool", 0, 4000});
    proc.write({30, "busy", 7, 150, 0, {9}, "/usr/bin/busy", 0, 5000});
    const std::vector<ProcessCounts> expected {
        {10, "idle", false, 5, 100, 7, 102},
        {20, "pool", false, 6, 150, 7 + 2, 102},
        {30, "busy", false, 7, 150, 9, 102},
    };
    EXPECT_EQ(reader.readAll(), expected);
}

TEST(ProcessCounters, AThreadIsReadAgainOnlyWhenItHasRun)
{
    using Process = test::FakeProc::Process;
    QTemporaryDir root;
    const test::FakeProc proc(root.path());
    // {pid, name, start, user ticks, system ticks, switches by thread, executable, code start,
    //  main thread's runtime, runtimes by thread, thread ids}
    proc.write(Process {10, "some ran", 5, 100, 0, {1, 2, 3}, "/usr/bin/a", 0, 500, {500, 600, 700}, {}});
    proc.write(Process {20, "none ran", 6, 100, 0, {1, 2}, "/usr/bin/b", 0, 500, {500, 600}, {}});
    proc.write(Process {30, "one ended, one began", 7, 100, 0, {1, 2, 3}, "/usr/bin/c", 0, 500, {500, 600, 700}, {30, 31, 32}});
    proc.write(Process {40, "one ended", 8, 100, 0, {1, 2, 3}, "/usr/bin/d", 0, 500, {500, 600, 700}, {}});
    proc.write(Process {50, "one began", 9, 100, 0, {1, 2}, "/usr/bin/e", 0, 500, {500, 600}, {}});
    // Without "schedstat" (a kernel that keeps no such figures), every thread is read.
    proc.write(Process {60, "unknown", 10, 100, 0, {1, 2}, "/usr/bin/f", 0, 0, {}, {}});
    double now = 100;
    ProcessCounters reader(SystemRoot(root.path()), [&now] { return now; });
    const int openBefore = openFiles();
    const std::vector<ProcessCounts> first {
        {10, "some ran", false, 5, 100, 6, 100}, {20, "none ran", false, 6, 100, 3, 100},
        {30, "one ended, one began", false, 7, 100, 6, 100}, {40, "one ended", false, 8, 100, 6, 100},
        {50, "one began", false, 9, 100, 3, 100}, {60, "unknown", false, 10, 100, 3, 100},
    };
    ASSERT_EQ(reader.readAll(), first);
    // Each process's three files (the last has no "schedstat"), and the
    // "schedstat" of each thread but the main one.
    EXPECT_EQ(openFiles(), openBefore + 6 * 3 - 1 + 8);

    // Switch counts that would tell otherwise show which threads were read:
    // only those whose runtime moved, and those not seen before.
    now = 160;
    proc.write(Process {10, "some ran", 5, 150, 0, {40, 50, 9}, "/usr/bin/a", 0, 500, {500, 600, 900}, {}});
    // Not even the process's ticks are read again.
    proc.write(Process {20, "none ran", 6, 150, 0, {40, 50}, "/usr/bin/b", 0, 500, {500, 600}, {}});
    // The same number of threads, but 31 ended and 35 is new.
    proc.write(Process {30, "one ended, one began", 7, 150, 0, {40, 50, 4}, "/usr/bin/c", 0, 500, {500, 700, 100}, {30, 32, 35}});
    proc.write(Process {40, "one ended", 8, 150, 0, {40, 50}, "/usr/bin/d", 0, 500, {500, 600}, {}});
    // The main thread started the new one.
    proc.write(Process {50, "one began", 9, 150, 0, {7, 50, 5}, "/usr/bin/e", 0, 800, {800, 600, 100}, {}});
    proc.write(Process {60, "unknown", 10, 150, 0, {40, 50}, "/usr/bin/f", 0, 0, {}, {}});
    const std::vector<ProcessCounts> second {
        {10, "some ran", false, 5, 150, 1 + 2 + 9, 160}, {20, "none ran", false, 6, 100, 3, 160},
        {30, "one ended, one began", false, 7, 150, 1 + 3 + 4, 160}, {40, "one ended", false, 8, 150, 1 + 2, 160},
        {50, "one began", false, 9, 150, 7 + 2 + 5, 160}, {60, "unknown", false, 10, 150, 90, 160},
    };
    EXPECT_EQ(reader.readAll(), second);
    // An ended thread's file is closed, a new one's kept; of the process none
    // of whose threads ran, "stat" and "status" are closed.
    EXPECT_EQ(openFiles(), openBefore + 6 * 3 - 1 + 8 - 2);
}

TEST(ProcessCounters, KeepsTheStatusOfAThreadThatRunsReadingAfterReading)
{
    using Process = test::FakeProc::Process;
    // One process of threads 10, 11 and 12, read after each change. Switch
    // counts that would tell otherwise show which "status" files were read;
    // the files kept open, which were kept.
    struct Case {
        const char* name;
        std::vector<pid_t> threads;
        std::vector<std::uint64_t> switches;
        std::vector<std::uint64_t> runtimes;
        std::uint64_t summed;
        // Besides the process's three: each other thread's "schedstat" and
        // the "status" of those that ran in two readings in a row; less the
        // process's "stat" and "status" after a reading in which none ran.
        int keptFiles;
    };
    const Case cases[] = {
        {"first reading", {10, 11, 12}, {1, 2, 3}, {500, 600, 700}, 6, 2},
        {"11 ran once", {10, 11, 12}, {1, 5, 3}, {500, 610, 700}, 9, 2},
        {"11 ran again, 12 once", {10, 11, 12}, {1, 8, 4}, {500, 620, 710}, 13, 3},
        {"11 ran again, read in place; 12 did not", {10, 11, 12}, {1, 20, 9}, {500, 630, 710}, 1 + 20 + 4, 3},
        {"none ran", {10, 11, 12}, {1, 99, 99}, {500, 630, 710}, 25, 3 - 2},
        {"11 ran, 12 after a reading without", {10, 11, 12}, {1, 30, 12}, {500, 640, 720}, 43, 3},
        {"12 ran again, 11 not", {10, 11, 12}, {1, 30, 15}, {500, 640, 730}, 46, 4},
        {"11 ended, 12 ran", {10, 12}, {1, 18}, {500, 740}, 19, 2},
    };
    QTemporaryDir root;
    const test::FakeProc proc(root.path());
    ProcessCounters reader = counters(root);
    const int openBefore = openFiles();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        proc.write(Process {10, "busy", 5, 100, 0, c.switches, "/usr/bin/busy", 0, c.runtimes.front(), c.runtimes, c.threads});
        EXPECT_EQ(reader.readAll(), (std::vector<ProcessCounts> {{10, "busy", false, 5, 100, c.summed, readAt}}));
        EXPECT_EQ(openFiles(), openBefore + 3 + c.keptFiles);
    }
}

TEST(ProcessCounters, KeepsAProcesssStatAndStatusOnlyWhileItRuns)
{
    using Process = test::FakeProc::Process;
    // One process of threads 10 and 11, read after each change. Ticks and
    // switch counts that would tell otherwise show which files were read.
    struct Case {
        const char* name;
        Process written;
        // Its ticks and summed switches as read.
        std::uint64_t ticks;
        std::uint64_t summed;
        QStringList kept;
    };
    const QStringList whileRunning {"10/schedstat", "10/stat", "10/status", "10/task/11/schedstat"};
    const QStringList whileIdle {"10/schedstat", "10/task/11/schedstat"};
    const Case cases[] = {
        {"first reading", {10, "pool", 5, 100, 0, {1, 2}, "/usr/bin/pool", 0, 500, {500, 600}, {}}, 100, 3, whileRunning},
        {"none ran", {10, "pool", 5, 150, 0, {9, 9}, "/usr/bin/pool", 0, 500, {500, 600}, {}}, 100, 3, whileIdle},
        {"none ran again", {10, "pool", 5, 160, 0, {9, 9}, "/usr/bin/pool", 0, 500, {500, 600}, {}}, 100, 3, whileIdle},
        {"11 ran", {10, "pool", 5, 170, 0, {9, 5}, "/usr/bin/pool", 0, 500, {500, 610}, {}}, 170, 1 + 5, whileRunning},
        {"the main thread ran, read in place", {10, "pool", 5, 180, 0, {4, 9}, "/usr/bin/pool", 0, 520, {520, 610}, {}},
         180, 4 + 5, whileRunning},
        {"none ran after running", {10, "pool", 5, 999, 0, {50, 50}, "/usr/bin/pool", 0, 520, {520, 610}, {}}, 180, 9, whileIdle},
        {"the main thread ran again", {10, "pool", 5, 190, 0, {6, 50}, "/usr/bin/pool", 0, 530, {530, 610}, {}}, 190, 6 + 5,
         whileRunning},
    };
    QTemporaryDir root;
    const test::FakeProc proc(root.path());
    ProcessCounters reader = counters(root);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        proc.write(c.written);
        EXPECT_EQ(reader.readAll(), (std::vector<ProcessCounts> {{10, "pool", false, 5, c.ticks, c.summed, readAt}}));
        EXPECT_EQ(openFilesBelow(root.filePath("proc")), c.kept);
    }
}

TEST(ProcessCounters, ReadsANewcomerAfreshUnderAPidWhoseStatWasClosed)
{
    using Process = test::FakeProc::Process;
    // Idle in the second reading, so that only "schedstat" stays open of each;
    // then each pid names another process: one that took over the ended
    // one's place, and one (a file standing in for the kernel's) whose kept
    // "schedstat" reads on.
    QTemporaryDir root;
    const test::FakeProc proc(root.path());
    ProcessCounters reader = counters(root);
    for (int reading = 0; reading < 2; ++reading) {
        proc.write(Process {10, "ended", 5, 100, 0, {7}, "/usr/bin/ended", 0, 500, {}, {}});
        proc.write(Process {20, "replaced", 6, 100, 0, {7}, "/usr/bin/replaced", 0, 500, {}, {}});
        ASSERT_EQ(reader.readAll().size(), 2u);
    }
    ASSERT_EQ(openFilesBelow(root.filePath("proc")), (QStringList {"10/schedstat", "20/schedstat"}));

    proc.remove(10);
    proc.write(Process {10, "newcomer", 900, 3, 0, {2}, "/usr/bin/newcomer", 0, 40, {}, {}});
    proc.write(Process {20, "newcomer", 901, 4, 0, {1}, "/usr/bin/newcomer", 0, 30, {}, {}});
    const std::vector<ProcessCounts> expected {
        {10, "newcomer", false, 900, 3, 2, readAt},
        {20, "newcomer", false, 901, 4, 1, readAt},
    };
    EXPECT_EQ(reader.readAll(), expected);
    EXPECT_EQ(openFilesBelow(root.filePath("proc")),
              (QStringList {"10/schedstat", "10/stat", "10/status", "20/schedstat", "20/stat", "20/status"}));

    // Gone, a process whose files were closed costs nothing more.
    proc.remove(10);
    proc.remove(20);
    EXPECT_EQ(reader.readAll(), std::vector<ProcessCounts>());
    EXPECT_EQ(openFilesBelow(root.filePath("proc")), QStringList());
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
        // Room is made for a process's three files before it is kept; what
        // counts against the limit is what it holds open, here two each.
        EXPECT_EQ(openFiles(), before + int(((limit - 3) / 2 + 1) * 2));
        EXPECT_LE(openFiles(), before + int(limit));
    }
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &saved), 0);
}

TEST(ProcessCounters, AProcessThatEndsBetweenListingAndReadingIsLeftOutAndKeepsNothing)
{
    QTemporaryDir root;
    const test::FakeProc proc(root.path());
    proc.write({10, "stays", 5, 100, 0, {7}, "/usr/bin/stays"});
    // Listed, but its files went with it before they were opened; and one
    // whose "stat" went first.
    ASSERT_TRUE(QDir(root.path()).mkpath("proc/20"));
    proc.write({30, "ending", 6, 100, 0, {7}, "/usr/bin/ending"});
    ASSERT_TRUE(QFile::remove(root.filePath("proc/30/stat")));
    const int before = openFiles();
    ProcessCounters reader = counters(root);
    const std::vector<ProcessCounts> expected {{10, "stays", false, 5, 100, 7, readAt}};
    EXPECT_EQ(reader.readAll(), expected);
    // The one process's "stat" and "status"; it has no "schedstat".
    EXPECT_EQ(openFiles(), before + 2);
}

namespace {

// The files this test process holds open below a process's proc folder.
int openFilesOf(pid_t pid)
{
    return int(openFilesBelow(QStringLiteral("/proc/%1").arg(pid)).size());
}

} // namespace

TEST(ProcessCounters, ReadsALiveChildWhileItLivesAndLetsGoOfItOnceItEnds)
{
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        for (;;)
            ::pause();
    }
    ProcessCounters reader(SystemRoot("/"));
    const auto find = [child](const std::vector<ProcessCounts>& all) {
        return std::find_if(all.begin(), all.end(), [child](const ProcessCounts& c) { return c.pid == child; });
    };
    std::vector<ProcessCounts> all = reader.readAll();
    ASSERT_NE(find(all), all.end());
    const std::uint64_t started = find(all)->startTime;
    EXPECT_GT(started, 0u);
    EXPECT_GT(openFilesOf(child), 0);
    // Read again from its kept files, it is the same process.
    all = reader.readAll();
    ASSERT_NE(find(all), all.end());
    EXPECT_EQ(find(all)->startTime, started);

    ASSERT_EQ(::kill(child, SIGKILL), 0);
    ASSERT_EQ(::waitpid(child, nullptr, 0), child);
    all = reader.readAll();
    EXPECT_EQ(find(all), all.end());
    EXPECT_EQ(openFilesOf(child), 0);
}

TEST(ProcessCounters, CountsTheWaitsOfALiveChild)
{
    // The child waits on a pipe for each byte and acknowledges it: one wait
    // a byte, each in a run of a few microseconds.
    int toChild[2];
    int fromChild[2];
    ASSERT_EQ(::pipe(toChild), 0);
    ASSERT_EQ(::pipe(fromChild), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Its own ends only, so that the parent's closing ends the loop.
        ::close(toChild[1]);
        ::close(fromChild[0]);
        char byte = 0;
        while (::read(toChild[0], &byte, 1) == 1 && ::write(fromChild[1], &byte, 1) == 1) {
        }
        ::_exit(0);
    }
    ::close(toChild[0]);
    ::close(fromChild[1]);
    ProcessCounters reader(SystemRoot("/"));
    const auto switchesOf = [&reader, child]() -> std::optional<std::uint64_t> {
        const std::vector<ProcessCounts> all = reader.readAll();
        const auto found = std::find_if(all.begin(), all.end(), [child](const ProcessCounts& c) { return c.pid == child; });
        return found != all.end() ? std::optional(found->voluntarySwitches) : std::nullopt;
    };
    // Each byte is sent once the child waits for it: had it not yet come to
    // wait, the byte would find it running. It waits in nothing but its read.
    const QString state = QStringLiteral("/proc/%1/stat").arg(child);
    const auto waiting = [&state] {
        return test::waitUntil([&state] {
            const QByteArray stat = test::readFile(state);
            const qsizetype close = stat.lastIndexOf(')');
            return close > 0 && stat.mid(close + 2, 1) == "S";
        });
    };
    const auto exchange = [&](int count) {
        for (int i = 0; i < count; ++i) {
            char byte = 'x';
            if (!waiting() || ::write(toChild[1], &byte, 1) != 1 || ::read(fromChild[0], &byte, 1) != 1)
                return false;
        }
        return waiting();
    };
    ASSERT_TRUE(exchange(1));
    const auto before = switchesOf();
    constexpr int waits = 50;
    const bool exchanged = exchange(waits);
    const auto after = switchesOf();
    ::close(toChild[1]);
    ::close(fromChild[0]);
    ASSERT_EQ(::waitpid(child, nullptr, 0), child);
    ASSERT_TRUE(exchanged);
    ASSERT_TRUE(before && after);
    // Not the times the child was put on a processor, which are more: each
    // byte it sends wakes the parent, which often takes the processor from it
    // there and then.
    EXPECT_GE(*after - *before, std::uint64_t(waits));
    EXPECT_LE(*after - *before, std::uint64_t(waits + 2));
}
} // namespace QUILLMERE_UNIT_ID
} // namespace
