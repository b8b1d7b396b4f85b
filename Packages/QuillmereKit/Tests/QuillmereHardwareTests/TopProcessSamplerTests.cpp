/*
 * Runs TopProcessSampler against a fake top: a shell script at usr/bin/top inside a temporary
 * SystemRoot built by FakeMac. The root also holds a proc table of exe links, comm files and
 * responsible-pid files, and ioreg plists of per-pid accumulated GPU time. sample() runs top with
 * -l 2 and returns the second sample's rows, mapped to paths and sorted by energy. stream() runs
 * top with -l 0 and yields one ProcessActivity per sample from the second one on. A stream ends
 * when top's output ends, when an error is thrown once, when it is dropped, or when cancel() is
 * called. This program, top itself, and processes this program is responsible for are left out of
 * the results.
 */
#include "QuillmereHardware/HardwareError.h"
#include "QuillmereHardware/TopProcessSampler.h"

#include "Platform/Process/LaunchError.h"

#include "TestSupport/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <set>
#include <thread>

using namespace quillmere;

namespace {
namespace QUILLMERE_UNIT_ID {

namespace {

// The sampler's clock returns this value, so activity.date can be compared exactly.
constexpr double sampleDate = 1'797'339'900.25;

bool processExists(pid_t pid)
{
    // Signal 0 only probes. Any failure other than ESRCH, such as EPERM, still means the pid
    // exists.
    return kill(pid, 0) == 0 || errno != ESRCH;
}

// The registry dump of one accelerator with a user client per pid.
QByteArray accelerators(const std::map<int, std::uint64_t>& times)
{
    // Each pid gets one user client entry whose AppUsage carries its accumulated GPU time. The
    // sampler derives GPU figures from how these numbers change between readings.
    QByteArray clients;
    for (const auto& [pid, time] : times) {
        clients += "<dict><key>IOUserClientCreator</key><string>pid " + QByteArray::number(pid)
            + ", app</string><key>AppUsage</key><array><dict><key>accumulatedGPUTime</key><integer>"
            + QByteArray::number(static_cast<qulonglong>(time)) + "</integer></dict></array></dict>";
    }
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><array><dict>"
           "<key>IOClass</key><string>AGXAccelerator</string><key>IORegistryEntryChildren</key><array>"
        + clients + "</array></dict></array></plist>";
}

// A system root with a fake top, its process table and its accelerators.
class FakeMac {
public:
    // Builds a process table whose entries cover each path rule the tests check.
    FakeMac()
    {
        link(100, "/Applications/Editor.app/Contents/MacOS/Editor");
        link(200, "/Applications/Editor.app/Contents/XPCServices/Helper.xpc/Contents/MacOS/Helper");
        // Pid 200 is reported under the path of pid 100, the process responsible for it.
        write("proc/200/responsible", "100\n");
        link(201, "/System/Library/XPCServices/Other.xpc/Contents/MacOS/Other");
        // This program is responsible for pid 201, so 201 is left out with it.
        write("proc/201/responsible", QByteArray::number(getpid()) + "\n");
        // Pid 202 has no responsible file and keeps its own path. Pid 203 names a missing pid as
        // responsible, so it keeps its own path as well.
        link(202, "/System/Library/XPCServices/Lonely.xpc/Contents/MacOS/Lonely");
        link(203, "/System/Library/XPCServices/Orphan.xpc/Contents/MacOS/Orphan");
        write("proc/203/responsible", "999\n");
        // Pid 300 has a name but no exe link, so it is reported by its name.
        write("proc/300/comm", "kernel_task\n");
        // A second top, identified by its path, is left out too.
        link(500, "/usr/bin/top");
        link(600, "/System/Library/CoreServices/Finder.app/Contents/MacOS/Finder");
        link(601, "/System/Library/CoreServices/Dock.app/Contents/MacOS/Dock");
        link(700, "/Applications/Stale.app/Contents/MacOS/Stale");
        // This program is in the table too: only its pid keeps it out.
        link(getpid(), "/Applications/Quillmere.app/Contents/MacOS/QuillmereAgent");
    }

    SystemRoot root() const { return SystemRoot(m_folder.path()); }
    QString path(const QString& relative) const { return m_folder.filePath(relative); }
    void write(const QString& relative, const QByteArray& contents) { test::writeFile(path(relative), contents); }
    // The comm file gets the target's file name, and exe becomes a symlink to the target, which
    // need not exist.
    void link(int pid, const QByteArray& target)
    {
        const QString folder = path("proc/" + QString::number(pid));
        write("proc/" + QString::number(pid) + "/comm", QFileInfo(target).fileName().toUtf8() + "\n");
        ASSERT_EQ(symlink(target.constData(), QFile::encodeName(folder + "/exe").constData()), 0);
    }
    // The fake top: the script body runs with $root set to the system root, and
    // notes its arguments and pid there first.
    void top(const QByteArray& body)
    {
        // The script finds the root two directories above its own location. It records its
        // arguments and its pid before running the body, so tests can inspect the command line and
        // wait for or kill the process.
        test::writeScript(path("usr/bin/top"), "#!/bin/sh\nroot=$(cd \"$(dirname \"$0\")/../..\" && pwd)\n"
                                               "echo \"$*\" > \"$root/arguments\"\necho $$ > \"$root/tool.pid\"\n"
                                               + body + "\n");
    }
    QString arguments() const { return QString::fromUtf8(test::readFile(path("arguments"))).trimmed(); }
    pid_t toolPid() const { return test::readFile(path("tool.pid")).trimmed().toInt(); }

private:
    QTemporaryDir m_folder;
};

TopProcessSampler sampler(const FakeMac& mac)
{
    // Uses the fixed clock so every sample's date is sampleDate.
    return TopProcessSampler(mac.root(), [] { return sampleDate; });
}

// A fake top for streams: samples of three processes (itself, this program and
// the editor) until `samples` is reached (none: no end), every 50 ms. Before
// its third sample it waits for the file "go" when there is a file "gate".
void streamingTop(FakeMac& mac, std::optional<int> samples)
{
    // A count of 0 never satisfies the exit test in the loop, so top runs until it is killed.
    mac.write("samples", samples ? QByteArray::number(*samples) : QByteArray("0"));
    // The script links its own proc entry to a path that is not top's, so only its pid keeps it
    // out of the results. The row for $PPID is this program. Only the editor row (pid 100, CPU
    // n.0) survives filtering.
    mac.top(R"(mkdir -p "$root/proc/$$" && ln -s /usr/local/bin/helper "$root/proc/$$/exe"
samples=$(cat "$root/samples")
n=0
while :; do
    n=$((n + 1))
    if [ $n -eq 3 ] && [ -f "$root/gate" ]; then
        while [ ! -f "$root/go" ]; do sleep 0.01; done
    fi
    echo "Processes: 3 total, 1 running, 2 sleeping, 9 threads "
    echo "2026/12/15 14:05:0$n"
    echo ""
    echo "PID    %CPU POWER"
    echo "$$     1.0  1.0"
    echo "$PPID  50.0 50.0"
    echo "100    $n.0  2.0"
    [ "$samples" -gt 0 ] && [ $n -ge "$samples" ] && exit 0
    sleep 0.05
done)");
}

ProcessSample editor(double cpu, double gpu)
{
    // The fields are pid, path, CPU percent, energy impact and GPU percent. Energy is fixed at 2.0
    // to match the fake top's editor row.
    return {100, "/Applications/Editor.app/Contents/MacOS/Editor", cpu, 2.0, gpu};
}

} // namespace

TEST(TopProcessSampler, OneSampleListsTheSecondSampleByEnergy)
{
    FakeMac mac;
    QByteArray output = test::readFile(test::fixturePath("TopProcessSampler/one-shot.txt"));
    // The fixture's OWN marker is replaced with this program's pid, padded to three characters so
    // the row's columns keep their alignment.
    mac.write("output.txt", output.replace("OWN", QByteArray::number(getpid()).leftJustified(3)));
    // During the run, the editor uses the GPU flat out; Finder's time stands still.
    mac.write("ioreg/IOAccelerator.plist", accelerators({{100, 1000}, {600, 500}}));
    // The jump in accumulated time over the run is large enough that the editor shows the full GPU
    // figure of 100. Finder's time is unchanged, so it shows 0.
    mac.write("ioreg/after.plist", accelerators({{100, 1000 + 10'000'000'000'000}, {600, 500}}));
    // The plist is swapped in while top runs, so the sampler reads the old times before the run
    // and the new ones after it.
    mac.top(R"(mkdir -p "$root/proc/$$" && ln -s /usr/bin/top "$root/proc/$$/exe"
cp "$root/ioreg/after.plist" "$root/ioreg/IOAccelerator.plist"
sed "s/TOOL/$$/" "$root/output.txt")");

    const ProcessActivity activity = sampler(mac).sample().result();
    EXPECT_EQ(mac.arguments(), "-l 2 -s 1 -stats pid,cpu,power");
    const QString editorPath = "/Applications/Editor.app/Contents/MacOS/Editor";
    // Left out: this program, top (by its path), the XPC service this program
    // is responsible for, a process without path or name, and another top.
    const std::vector<ProcessSample> expected {
        {200, editorPath, 12.0, 14.0, 0},
        {100, editorPath, 8.0, 9.0, 100},
        {300, "kernel_task", 3.1, 4.6, 0},
        {202, "/System/Library/XPCServices/Lonely.xpc/Contents/MacOS/Lonely", 1.0, 2.0, 0},
        {203, "/System/Library/XPCServices/Orphan.xpc/Contents/MacOS/Orphan", 1.0, 2.0, 0},
        {600, "/System/Library/CoreServices/Finder.app/Contents/MacOS/Finder", 0.2, 0.3, 0},
        {601, "/System/Library/CoreServices/Dock.app/Contents/MacOS/Dock", 0.1, 0.3, 0},
    };
    // Results are ordered by energy, highest first, from 14 down to 0.3.
    EXPECT_EQ(activity.processes, expected);
    EXPECT_EQ(activity.date, sampleDate);
}

TEST(TopProcessSampler, OneSampleWithoutACompleteSecondSampleKeepsWhatThereIs)
{
    FakeMac mac;
    // The second header announces 3 processes but only one row follows before the output ends, and
    // that row is kept. The column header line is skipped.
    mac.write("output.txt", "Processes: 1 total\n100 0.0 0.0\nProcesses: 3 total\nPID %CPU POWER\n100 4.0 2.0\n");
    mac.top(R"(cat "$root/output.txt")");
    EXPECT_EQ(sampler(mac).sample().result().processes, std::vector<ProcessSample> {editor(4.0, 0)});
}

TEST(TopProcessSampler, OutputWithoutASecondSampleIsAnError)
{
    struct Case {
        const char* name;
        QByteArray output;
    };
    const Case cases[] = {
        {"one sample only", "Processes: 1 total\n100 4.0 2.0\n"},
        {"a second sample without rows", "Processes: 1 total\n100 4.0 2.0\nProcesses: 1 total\nPID %CPU POWER\n"},
        // What a top that rejects these arguments yet exits 0 prints.
        {"nothing", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeMac mac;
        mac.write("output.txt", c.output);
        mac.top(R"(cat "$root/output.txt")");
        try {
            sampler(mac).sample().result();
            ADD_FAILURE() << "no error";
        } catch (const HardwareError& error) {
            // Each case ends with the same error text, whether the second sample is missing or has
            // no rows.
            EXPECT_EQ(error.description(), "Command failed: /usr/bin/top printed no sample");
        }
    }
}

TEST(TopProcessSampler, AStreamWhoseTopEndsBeforeItsSecondSampleEndsWithAnError)
{
    FakeMac mac;
    // Top stops after its first sample, so next() throws once and then reports the end.
    mac.top("echo 'Processes: 1 total'\necho '100 0.0 0.0'");
    ProcessActivityStream stream = sampler(mac).stream(1);
    EXPECT_THROW(stream.next(), HardwareError);
    EXPECT_EQ(stream.next(), std::nullopt);
}

TEST(TopProcessSampler, OneSampleFailsAsTheCommandRunnerReports)
{
    FakeMac mac;
    // With no top script in place, starting top fails with a LaunchError instead of a
    // HardwareError.
    EXPECT_THROW(sampler(mac).sample().result(), LaunchError);

    // A nonzero exit is reported with its code, even though top printed a sample header first.
    mac.top("echo 'Processes: 1 total'\nexit 1");
    try {
        sampler(mac).sample().result();
        ADD_FAILURE() << "no error";
    } catch (const HardwareError& error) {
        EXPECT_EQ(error.description(), "Command failed: /usr/bin/top exited with 1");
    }
}

TEST(TopProcessSampler, StreamYieldsFromTheSecondSampleWithoutItselfAndThisProgram)
{
    FakeMac mac;
    streamingTop(mac, std::nullopt);
    mac.write("ioreg/IOAccelerator.plist", accelerators({{100, 1000}}));
    // The gate makes top wait before its third sample until the file go exists. That gives the
    // test time to change the GPU times between samples.
    mac.write("gate", "");
    ProcessActivityStream stream = sampler(mac).stream(7);

    const auto second = stream.next();
    ASSERT_TRUE(second.has_value());
    EXPECT_EQ(mac.arguments(), "-l 0 -s 7 -stats pid,cpu,power");
    // The second sample has n = 2, so the editor's CPU is 2.0. Its GPU time has not changed yet,
    // so its GPU figure is 0.
    EXPECT_EQ(second->processes, std::vector<ProcessSample> {editor(2.0, 0)});
    EXPECT_EQ(second->date, sampleDate);

    // The GPU times are read again as each sample's header arrives.
    mac.write("ioreg/IOAccelerator.plist", accelerators({{100, 1000 + 10'000'000'000'000}}));
    // Writing go releases the third sample, whose header triggers a fresh read of the GPU times
    // and so gives a GPU figure of 100.
    mac.write("go", "");
    const auto third = stream.next();
    ASSERT_TRUE(third.has_value());
    EXPECT_EQ(third->processes, std::vector<ProcessSample> {editor(3.0, 100)});
}

TEST(TopProcessSampler, DroppingTheStreamEndsTop)
{
    FakeMac mac;
    streamingTop(mac, std::nullopt);
    pid_t pid = 0;
    {
        ProcessActivityStream stream = sampler(mac).stream();
        ASSERT_TRUE(stream.next().has_value());
        // With no interval given, the stream asks top for 2-second samples.
        EXPECT_EQ(mac.arguments(), "-l 0 -s 2 -stats pid,cpu,power");
        pid = mac.toolPid();
        ASSERT_GT(pid, 0);
        EXPECT_TRUE(processExists(pid));
    }
    // Leaving the block destroys the stream, and the top process must then disappear.
    EXPECT_TRUE(test::waitUntil([&] { return !processExists(pid); }));
}

TEST(TopProcessSampler, CancellingTheStreamEndsTopAndTheWaitingConsumer)
{
    FakeMac mac;
    // One sample, then top waits: no second sample ever comes.
    mac.top("echo 'Processes: 1 total'\necho '100 0.0 0.0'\nexec sleep 30");
    ProcessActivityStream stream = sampler(mac).stream(60);
    // Waiting for tool.pid ensures top is running before the consumer blocks.
    ASSERT_TRUE(test::waitUntil([&] { return QFile::exists(mac.path("tool.pid")); }));
    // The value starts as non-empty, so an empty result proves next() returned after cancel().
    std::optional<ProcessActivity> received = ProcessActivity {};
    std::thread consumer([&] { received = stream.next(); });
    // The pause gives the consumer time to block inside next() before cancel() is called.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    stream.cancel();
    consumer.join();
    EXPECT_EQ(received, std::nullopt);
    const pid_t pid = mac.toolPid();
    EXPECT_TRUE(test::waitUntil([&] { return !processExists(pid); }));
}

TEST(TopProcessSampler, StreamEndsNormallyWhenTopsOutputEnds)
{
    FakeMac mac;
    streamingTop(mac, 3);
    // Three samples give two activities, since the first sample is never yielded. No GPU plist
    // exists, so the GPU figures are 0.
    ProcessActivityStream stream = sampler(mac).stream(1);
    std::vector<ProcessActivity> received;
    while (auto activity = stream.next())
        received.push_back(std::move(*activity));
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[0].processes, std::vector<ProcessSample> {editor(2.0, 0)});
    EXPECT_EQ(received[1].processes, std::vector<ProcessSample> {editor(3.0, 0)});
}

TEST(TopProcessSampler, StreamEndsWithTheErrorOfStartingTop)
{
    FakeMac mac;
    ProcessActivityStream stream = sampler(mac).stream();
    // With no top script, the first next() throws the launch error and later calls report the end.
    EXPECT_THROW(stream.next(), LaunchError);
    EXPECT_EQ(stream.next(), std::nullopt);
}

TEST(TopProcessSampler, SamplesTheSimulatedMac)
{
    const QString root = test::sourcePath("Platform/SimulatedMac");
    const TopProcessSampler simulated{SystemRoot(root)};
    // The sampler is copied before sampling, so a copy must run as well as the original.
    const ProcessActivity activity = TopProcessSampler(simulated).sample().result();
    // top lists every process of the simulated Mac's table and only those (top
    // itself has no entry), less the one that "proc/self" names: this program
    // as the simulated Mac knows it.
    std::set<pid_t> table;
    for (const QString& entry : QDir(root + "/proc").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool number = false;
        const pid_t pid = entry.toInt(&number);
        if (number)
            table.insert(pid);
    }
    // Of the 34 numbered proc entries, the one proc/self points to is this program as the
    // simulated machine sees it, so it is removed from the expected set.
    ASSERT_EQ(table.size(), 34u);
    ASSERT_EQ(QFile::symLinkTarget(root + "/proc/self"), root + "/proc/1404");
    table.erase(1404);
    std::set<pid_t> sampled;
    for (const ProcessSample& process : activity.processes)
        sampled.insert(process.pid);
    EXPECT_EQ(sampled, table);
    EXPECT_EQ(activity.processes.size(), table.size());

    // The sort is by energy impact, highest first.
    EXPECT_TRUE(std::is_sorted(activity.processes.begin(), activity.processes.end(),
                               [](const auto& a, const auto& b) { return a.energyImpact > b.energyImpact; }));
    // Safari's web content leads, counted under Safari.
    const ProcessSample& first = activity.processes.front();
    EXPECT_EQ(first.pid, 1203);
    EXPECT_EQ(first.path, "/Applications/Safari.app/Contents/MacOS/Safari");
    EXPECT_GT(first.energyImpact, 10);
    const auto find = [&](pid_t pid) {
        return std::find_if(activity.processes.begin(), activity.processes.end(),
                            [pid](const ProcessSample& p) { return p.pid == pid; });
    };
    // Pid 0 has no path, so it is reported by its name.
    const auto kernel = find(0);
    ASSERT_NE(kernel, activity.processes.end());
    EXPECT_EQ(kernel->path, "kernel_task");
    EXPECT_GT(kernel->cpuPercent, 0);
    // The media app holding the afternoon's playback assertion plays quietly.
    const auto media = find(2210);
    ASSERT_NE(media, activity.processes.end());
    EXPECT_EQ(media->path, "/Applications/Tunewell.app/Contents/MacOS/Tunewell");
    EXPECT_GT(media->cpuPercent, 1);
    EXPECT_LT(media->cpuPercent, 5);
}

TEST(TopProcessSampler, EqualEnergiesKeepTopsRowOrder)
{
    FakeMac mac;
    // Enough rows that an unstable sort would reorder the ties.
    QByteArray rows;
    std::vector<ProcessSample> high;
    std::vector<ProcessSample> low;
    for (int i = 0; i < 40; ++i) {
        // Pids fall from 2000 in steps of 7. Every third row gets energy 2.0 and the rest 1.0,
        // which gives two large groups of ties.
        const int pid = 2000 - i * 7;
        const double power = i % 3 == 0 ? 2.0 : 1.0;
        const QByteArray target = "/Applications/App" + QByteArray::number(pid) + ".app/Contents/MacOS/App";
        mac.link(pid, target);
        rows += QByteArray::number(pid) + " 0.5 " + QByteArray::number(power, 'f', 1) + "\n";
        (power > 1 ? high : low).push_back({pid, QString::fromUtf8(target), 0.5, power, 0});
    }
    // Two headers come before any rows, so the first sample is empty and all 40 rows belong to the
    // second sample.
    mac.write("output.txt", "Processes: 40 total\nProcesses: 40 total\n" + rows);
    mac.top(R"(cat "$root/output.txt")");
    // The expected order is the 2.0 rows in row order followed by the 1.0 rows in row order, which
    // only a stable sort keeps.
    high.insert(high.end(), low.begin(), low.end());
    EXPECT_EQ(sampler(mac).sample().result().processes, high);
}
} // namespace QUILLMERE_UNIT_ID
} // namespace
