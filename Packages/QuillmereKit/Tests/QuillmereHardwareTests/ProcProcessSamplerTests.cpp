#include "QuillmereHardware/HardwareError.h"
#include "QuillmereHardware/MinuteProcessSampler.h"
#include "QuillmereHardware/ProcMinuteSampler.h"
#include "QuillmereHardware/ProcProcessSampler.h"
#include "QuillmereHardware/TopProcessSampler.h"

#include "TestSupport/FakeProc.h"
#include "TestSupport/TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

using namespace quillmere;
namespace {
namespace QUILLMERE_UNIT_ID {

using test::FakeProc;

namespace {

constexpr double sampleDate = 1'797'339'900.5;
constexpr pid_t ownPid = 4242;

// A Linux machine under a test root, its uptime set by the test; this program is 4242.
class FakeLinux {
public:
    FakeLinux() { proc.linkSelf(ownPid); }

    SystemRoot root() const { return SystemRoot(folder.path()); }
    ProcProcessSampler sampler() const
    {
        return ProcProcessSampler(root(), [] { return sampleDate; }, [this] { return uptime; });
    }

    QTemporaryDir folder;
    FakeProc proc {folder.path()};
    double uptime = 5000;
};

const ProcessSample* find(const ProcessActivity& activity, pid_t pid)
{
    const auto found = std::find_if(activity.processes.begin(), activity.processes.end(),
                                    [pid](const ProcessSample& p) { return p.pid == pid; });
    return found == activity.processes.end() ? nullptr : &*found;
}

// Whether any process on this machine is a child of this one.
bool hasChildren()
{
    for (const QString& entry : QDir("/proc").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile stat("/proc/" + entry + "/stat");
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray text = stat.readAll();
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1 && fields[1].toInt() == getpid())
            return true;
    }
    return false;
}

} // namespace

TEST(ProcProcessSampler, TwoReadingsGiveEachProcesssShareOfTheTimeBetweenThem)
{
    FakeLinux machine;
    const FakeProc& proc = machine.proc;
    // Four processors; three seconds pass between the readings.
    proc.setProcessorTicks(4, 100'000);
    proc.write({2, "kthreadd", 0, 0, 40, {900}, {}});
    proc.write({100, "editor", 500, 800, 200, {500}, "/usr/bin/editor"});
    proc.write({200, "builder", 600, 4000, 1000, {10, 10, 10}, "/usr/bin/builder"});
    proc.write({300, "leaver", 700, 50, 0, {5}, "/usr/bin/leaver"});
    proc.write({500, "old", 10, 1000, 0, {100}, "/usr/bin/old"});
    proc.write({600, "waker", 800, 10, 0, {0}, "/usr/bin/waker"});
    proc.write({700, "idle", 800, 10, 0, {50}, "/usr/bin/idle"});
    proc.write({800, "render", 900, 100, 0, {0, 0, 0, 0, 0, 0}, "/usr/bin/render"});
    proc.write({900, "pool", 900, 10, 0, {100, 100}, "/usr/bin/pool"});
    proc.write({ownPid, "quillmere", 950, 0, 0, {0}, "/usr/bin/quillmere"});
    const ProcProcessSampler sampler = machine.sampler();
    const ProcProcessSampler::Reading before = sampler.read();

    proc.setProcessorTicks(4, 100'300);
    machine.uptime += 3;
    proc.write({2, "kthreadd", 0, 0, 43, {900}, {}});                            // a kernel thread: its name
    proc.write({100, "editor", 500, 950, 200, {800}, "/usr/bin/editor"});         // half a processor, 100 wake-ups a second
    proc.write({200, "builder", 600, 4500, 1100, {10, 10, 40}, "/usr/bin/builder"}); // two processors
    proc.remove(300);                                                              // ended
    proc.write({400, "newcomer", 99'000, 20, 10, {0}, "/usr/bin/newcomer"});      // started between the readings
    proc.write({500, "new", 99'100, 60, 0, {0}, "/usr/bin/new"});                 // the pid now names another process
    proc.write({600, "waker", 800, 10, 0, {3000}, "/usr/bin/waker"});             // no ticks, 1000 wake-ups a second
    proc.write({700, "idle", 800, 10, 0, {50}, "/usr/bin/idle"});
    proc.write({800, "render", 900, 2100, 0, {0, 0, 0, 0, 0, 0}, "/usr/bin/render"}); // more than every processor: capped
    proc.write({900, "pool", 900, 10, 0, {100}, "/usr/bin/pool"});                // a thread ended with its switches
    proc.write({ownPid, "quillmere", 950, 300, 0, {600}, "/usr/bin/quillmere"});
    const ProcessActivity activity = sampler.activity(before, sampler.read());

    // Linux keeps no GPU time per process: none is given, not a share of 0.
    const std::vector<ProcessSample> expected {
        {800, "/usr/bin/render", 400, 400, std::nullopt},
        {200, "/usr/bin/builder", 200, 200.2, std::nullopt},
        {100, "/usr/bin/editor", 50, 52, std::nullopt},
        // Equal energy keeps pid order.
        {500, "/usr/bin/new", 20, 20, std::nullopt},
        {600, "/usr/bin/waker", 0, 20, std::nullopt},
        {400, "/usr/bin/newcomer", 10, 10, std::nullopt},
        {2, "kthreadd", 1, 1, std::nullopt},
        {700, "/usr/bin/idle", 0, 0, std::nullopt},
        {900, "/usr/bin/pool", 0, 0, std::nullopt},
    };
    EXPECT_EQ(activity.processes, expected);
    EXPECT_EQ(activity.date, sampleDate);
}

TEST(ProcProcessSampler, AProcessKeepsItsPathUntilItRunsAnotherProgram)
{
    struct Case {
        const char* name;
        FakeProc::Process later;
        const char* path;
    };
    // Each case's link names a program it does not run, "/usr/bin/moved": only
    // a path read afresh shows it.
    const Case cases[] = {
        {"the same program: its path read once", {100, "editor", 500, 20, 0, {1}, "/usr/bin/moved"}, "/usr/bin/editor"},
        {"a newcomer under its pid", {100, "editor", 900, 20, 0, {1}, "/usr/bin/moved"}, "/usr/bin/moved"},
        {"another program, another name", {100, "viewer", 500, 20, 0, {1}, "/usr/bin/moved"}, "/usr/bin/moved"},
        {"another program of the same name", {100, "editor", 500, 20, 0, {1}, "/usr/bin/moved", 0x5000}, "/usr/bin/moved"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeLinux machine;
        machine.proc.setProcessorTicks(2, 1000);
        machine.proc.write({100, "editor", 500, 10, 0, {1}, "/usr/bin/editor"});
        const ProcProcessSampler sampler = machine.sampler();
        ProcProcessSampler::Reader reader(sampler);
        const ProcProcessSampler::Reading before = reader.read();

        machine.uptime += 2;
        machine.proc.write(c.later);
        const ProcessActivity activity = sampler.activity(before, reader.read());
        const ProcessSample* process = find(activity, 100);
        ASSERT_NE(process, nullptr);
        EXPECT_EQ(process->path, c.path);
    }
}

TEST(ProcProcessSampler, AReadingThatCannotBeTakenIsAnError)
{
    struct Case {
        const char* name;
        bool processorTicks;
        bool processes;
    };
    const Case cases[] = {
        {"no processor times", false, true},
        {"no processes", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeLinux machine;
        if (c.processorTicks)
            machine.proc.setProcessorTicks(2, 1000);
        if (c.processes)
            machine.proc.write({1, "init", 1, 1, 1, {1}, "/sbin/init"});
        EXPECT_THROW(machine.sampler().read(), HardwareError);
        EXPECT_THROW(machine.sampler().sample().result(), HardwareError);
    }
}

TEST(ProcProcessSampler, ReadingsWithoutTimeBetweenThemGiveNoActivity)
{
    FakeLinux machine;
    machine.proc.setProcessorTicks(2, 1000);
    machine.proc.write({1, "init", 1, 1, 1, {1}, "/sbin/init"});
    const ProcProcessSampler sampler = machine.sampler();
    const auto reading = sampler.read();
    EXPECT_THROW(sampler.activity(reading, reading), HardwareError);
}

TEST(ProcessSampler, TheSystemRootDecidesTheSampler)
{
    QTemporaryDir machine;
    EXPECT_NE(dynamic_cast<ProcProcessSampler*>(ProcessSampler::forSystem(SystemRoot(machine.path())).get()), nullptr);
    // A top under a Linux root changes nothing: the root, not the tool, decides.
    test::writeScript(machine.filePath("usr/bin/top"), "#!/bin/sh\nexit 0\n");
    EXPECT_NE(dynamic_cast<ProcProcessSampler*>(ProcessSampler::forSystem(SystemRoot(machine.path())).get()), nullptr);

    const SystemRoot mac(test::sourcePath("Platform/SimulatedMac"));
    EXPECT_NE(dynamic_cast<TopProcessSampler*>(ProcessSampler::forSystem(mac).get()), nullptr);
}

TEST(ProcProcessSampler, ABusyLoopLeadsOnTheLiveMachine)
{
    QProcess busy;
    busy.start("/bin/sh", {"-c", "while :; do :; done"});
    ASSERT_TRUE(busy.waitForStarted());
    QProcess sleeper;
    sleeper.start("/bin/sleep", {"30"});
    ASSERT_TRUE(sleeper.waitForStarted());
    // On a loaded machine the sleeper may still be loading its libraries: only
    // once it sleeps is its share of the sample surely nothing.
    const auto sleeping = [&] {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(sleeper.processId()));
        if (!stat.open(QIODevice::ReadOnly))
            return false;
        const QByteArray line = stat.readAll();
        const qsizetype afterName = line.lastIndexOf(") ");
        return afterName >= 0 && line.mid(afterName + 2, 1) == "S";
    };
    ASSERT_TRUE(test::waitUntil(sleeping, std::chrono::seconds(10)));
    // Ahead of everything else where it may; even so, a shared virtual machine
    // under load can give it well under a processor.
    const pid_t busyPid = pid_t(busy.processId());
    const pid_t sleeperPid = pid_t(sleeper.processId());
    setpriority(PRIO_PROCESS, id_t(busyPid), -20);

    const ProcessActivity activity = ProcProcessSampler(SystemRoot("/")).sample().result();
    busy.kill();
    sleeper.kill();
    busy.waitForFinished();
    sleeper.waitForFinished();

    const ProcessSample* loop = find(activity, busyPid);
    ASSERT_NE(loop, nullptr);
    EXPECT_EQ(loop->path, QFileInfo("/bin/sh").canonicalFilePath());
    // One thread fills at most one processor, give or take a tick.
    EXPECT_LE(loop->cpuPercent, 102);
    EXPECT_GT(loop->cpuPercent, 10);
    EXPECT_GE(loop->energyImpact, loop->cpuPercent);

    const ProcessSample* asleep = find(activity, sleeperPid);
    ASSERT_NE(asleep, nullptr);
    EXPECT_EQ(asleep->cpuPercent, 0);
    EXPECT_EQ(find(activity, getpid()), nullptr);

    const double processors = double(sysconf(_SC_NPROCESSORS_ONLN));
    double total = 0;
    for (const ProcessSample& process : activity.processes) {
        EXPECT_GE(process.cpuPercent, 0);
        total += process.cpuPercent;
    }
    EXPECT_LE(total, processors * 100 * 1.05);
}

TEST(ProcProcessSampler, StreamHandsOutFromTheSecondReadingAndStopsWhenDropped)
{
    const auto started = std::chrono::steady_clock::now();
    std::vector<ProcessActivity> received;
    {
        ProcessActivityStream stream = ProcProcessSampler(SystemRoot("/")).stream(1);
        for (int i = 0; i < 2; ++i) {
            auto activity = stream.next();
            ASSERT_TRUE(activity.has_value());
            received.push_back(std::move(*activity));
        }
    }
    // The first reading has nothing before it: the first activity covers the
    // second after it.
    EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));
    EXPECT_LT(received[0].date, received[1].date);
    for (const ProcessActivity& activity : received) {
        EXPECT_FALSE(activity.processes.empty());
        EXPECT_EQ(find(activity, getpid()), nullptr);
    }

    // A stream waiting a minute for its next reading stops when dropped.
    const auto dropping = std::chrono::steady_clock::now();
    {
        ProcessActivityStream stream = ProcProcessSampler(SystemRoot("/")).stream(60);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_LT(std::chrono::steady_clock::now() - dropping, std::chrono::seconds(30));
}

namespace {

// The Linux sampler with time running sixty times faster: a minute stream
// reads every second, and the dates of its activities are a minute apart.
class FastLinux : public ProcessSampler {
public:
    static constexpr double speed = 60;

    FastLinux()
        : m_started(std::chrono::steady_clock::now())
        , m_sampler(SystemRoot("/"), [this] { return now(); })
    {
    }

    double now() const
    {
        return speed * std::chrono::duration<double>(std::chrono::steady_clock::now() - m_started).count();
    }

    using ProcessSampler::stream;
    QFuture<ProcessActivity> sample() override { return m_sampler.sample(); }
    ProcessActivityStream stream(int every) override { return m_sampler.stream(int(every / speed)); }

private:
    std::chrono::steady_clock::time_point m_started;
    ProcProcessSampler m_sampler;
};

} // namespace

TEST(ProcProcessSampler, TheMinuteSamplerHandsOutMinutesWithoutStartingAProcess)
{
    auto machine = std::make_shared<FastLinux>();
    MinuteProcessSampler minutes(machine, [machine] { return machine->now(); });
    // The first call starts the minute stream and gets a one-shot sample.
    const ProcessActivity first = minutes.sample().result();
    EXPECT_FALSE(first.processes.empty());
    EXPECT_TRUE(minutes.status().reading);
    EXPECT_FALSE(hasChildren());

    // The second minute sample is the first to have one before it. Handed
    // out only while fresh and regular: on a busy machine a late one may
    // give way to a one-shot sample, and the next minute is tried.
    std::optional<ProcessActivity> minute;
    for (int attempt = 0; attempt < 20 && !minute; ++attempt) {
        const auto seen = minutes.status().latestDate;
        ASSERT_TRUE(test::waitUntil(
            [&] {
                const auto status = minutes.status();
                return status.latestSpan && status.latestDate != seen;
            },
            std::chrono::seconds(30)));
        ProcessActivity activity = minutes.sample().result();
        if (minutes.status().handedOut == activity.date)
            minute = std::move(activity);
    }
    ASSERT_TRUE(minute.has_value());
    EXPECT_FALSE(minute->processes.empty());
    EXPECT_EQ(find(*minute, getpid()), nullptr);
    EXPECT_FALSE(hasChildren());
}

TEST(ProcProcessSampler, EachMinuteSampleCoversTheMinuteSinceTheOneBefore)
{
    FakeLinux machine;
    const FakeProc& proc = machine.proc;
    proc.setProcessorTicks(2, 1000);
    proc.write({100, "editor", 500, 800, 0, {10}, "/usr/bin/editor"});
    // Every reading of the clock moves it on a little, so that a one-shot
    // sample's two readings, a real second apart, differ by the clock too.
    std::atomic<double> uptime = 5000;
    ProcMinuteSampler minutes(std::make_shared<const ProcProcessSampler>(
        machine.root(), [] { return sampleDate; }, [&uptime] { return uptime.fetch_add(1e-6); }));
    const auto editorCPU = [&] {
        const ProcessActivity activity = minutes.sample().result();
        const ProcessSample* editor = find(activity, 100);
        return editor ? editor->cpuPercent : -1;
    };

    struct Step {
        const char* name;
        double secondsLater;
        std::uint64_t editorTicks;
        double cpu;
    };
    const Step steps[] = {
        // Nothing before it: a one-shot sample, in which the editor did nothing.
        {"first sample", 0, 800, 0},
        // A whole processor for the minute since.
        {"a minute later", 60, 6800, 100},
        {"another minute later", 60, 9800, 50},
        // Too long since the last sample to count as a minute: a one-shot
        // sample, in which the editor did nothing.
        {"two minutes later", 120, 20'000, 0},
        {"a minute after that", 60, 23'000, 50},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        uptime = uptime + step.secondsLater;
        proc.write({100, "editor", 500, step.editorTicks, 0, {10}, "/usr/bin/editor"});
        EXPECT_DOUBLE_EQ(editorCPU(), step.cpu);
    }

    // A reading that fails is an error, and leaves no start behind: the next
    // sample is a one-shot one again.
    proc.remove(100);
    uptime = uptime + 60;
    EXPECT_THROW(minutes.sample().result(), HardwareError);
    proc.write({100, "editor", 500, 30'000, 0, {10}, "/usr/bin/editor"});
    uptime = uptime + 60;
    EXPECT_DOUBLE_EQ(editorCPU(), 0);
}
} // namespace QUILLMERE_UNIT_ID
} // namespace
