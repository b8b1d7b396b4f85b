/*
 * Tests a statistics reader against a temporary root folder of system files that the test rewrites
 * between reads, with a clock it sets by hand. Machine builds that folder and hands the reader its
 * default sources with only the clock swapped for its own `now`. FakeHost stands in for host
 * figures and counts how often storage capacity is asked for. Rates come from the difference
 * between consecutive reads, so tests read once for a baseline, then move counters and the clock
 * before reading again. The static memory, memoryDetail and readStorage helpers are tested
 * directly on a FakeHost, and the last test reads the real machine.
 */
#include "QuillmereHardware/SystemStatsReader.h"

#include "Platform/PropertyList/PropertyList.h"

#include "MacRoot.h"
#include "TestSupport/TestSupport.h"

#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

using namespace quillmere;

namespace {
namespace QUILLMERE_UNIT_ID {

namespace {

// A machine whose counters the test moves by hand, read at times it sets.
class Machine {
public:
    // The reader sees each change to this on its next read, because the clock from sources() reads
    // this field.
    double now = 1'800'000'000;

    // Writes the ticks and all-zero counters at once, so even the first read finds every file it
    // looks for.
    Machine()
    {
        test::makeMacRoot(m_folder.path());
        setTicks(1000);
        setCounters(0, 0, 0, 0);
    }

    SystemRoot root() const { return SystemRoot(m_folder.path()); }
    QString file(const QString& relative) const { return m_folder.filePath(relative); }

    // The clock lambda holds `this`, so a reader built from these sources must not outlive the
    // Machine.
    SystemStatsReader::Sources sources() const
    {
        auto sources = SystemStatsReader::Sources::of(root());
        sources.clock = [this] { return now; };
        return sources;
    }

    // Two processors, each with the given busy ticks and as many idle ones.
    void setTicks(std::uint64_t busy)
    {
        // Busy ticks go in the first field and the same number in the idle field of cpu0 and cpu1.
        // Going from 1000 to 1100 adds 100 busy and 100 idle ticks per processor, which is the 50%
        // usage the first test expects. The btime line is the boot time the uptime test subtracts
        // from the clock.
        const QByteArray ticks = QByteArray::number(busy);
        test::writeFile(file("proc/stat"), "cpu  0 0 0 0\ncpu0 " + ticks + " 0 0 " + ticks + "\ncpu1 " + ticks
                                               + " 0 0 " + ticks + "\nbtime 1799990000\n");
    }

    // Disk bytes go into a binary property list of block storage statistics, and network bytes
    // into the receive and transmit byte columns of eth0, below the two header lines proc/net/dev
    // starts with.
    void setCounters(qint64 diskRead, qint64 diskWritten, std::uint64_t networkIn, std::uint64_t networkOut)
    {
        const QVariantMap statistics {{"Bytes (Read)", diskRead}, {"Bytes (Write)", diskWritten}};
        test::writeFile(file("ioreg/IOBlockStorageDriver.plist"),
                        PropertyList::serialize(QVariantList {QVariantMap {{"Statistics", statistics}}},
                                                PropertyList::Format::Binary));
        test::writeFile(file("proc/net/dev"), "Inter-|\n face |\n  eth0: " + QByteArray::number(networkIn)
                                                  + " 1 0 0 0 0 0 0 " + QByteArray::number(networkOut)
                                                  + " 1 0 0 0 0 0 0\n");
    }

private:
    QTemporaryDir m_folder;
};

// Host figures as a test sets them; counts the capacity requests.
class FakeHost final : public HostStatistics {
public:
    // An empty optional in any of these fields stands for a figure the host cannot give.
    std::optional<VMStatistics> vm;
    std::optional<std::uint64_t> memory;
    std::optional<SwapUsage> swap;
    std::optional<VolumeCapacity> capacity;
    // Mutable because volumeCapacity is const; it counts every request, including those answered
    // with nothing.
    mutable int capacityRequests = 0;

    std::optional<std::vector<ProcessorTicks>> processorLoad() const override { return std::nullopt; }
    std::optional<VMStatistics> vmStatistics() const override { return vm; }
    // The memory tests multiply their page counts by this same size to build the byte figures they
    // expect.
    std::uint64_t pageSize() const override { return 16384; }
    std::optional<std::uint64_t> memorySize() const override { return memory; }
    std::optional<SwapUsage> swapUsage() const override { return swap; }
    std::optional<std::array<double, 3>> loadAverage() const override { return std::nullopt; }
    int processCount() const override { return 0; }
    // The reader is expected to ask only about the root volume.
    std::optional<VolumeCapacity> volumeCapacity(const QString& path) const override
    {
        EXPECT_EQ(path, "/");
        ++capacityRequests;
        return capacity;
    }
};

// Rewrites names.txt on each call, so the returned Sysctl sees only these names; an empty string
// leaves it with none.
Sysctl sysctlWith(const QTemporaryDir& root, const QByteArray& names)
{
    test::writeFile(root.filePath("sysctl/names.txt"), names);
    return Sysctl(SystemRoot(root.path()));
}

} // namespace

TEST(SystemStatsReader, RatesNeedMoreThanAFifthOfASecondAndTheBaselineMovesEveryCall)
{
    Machine machine;
    SystemStatsReader reader(machine.sources());

    // No earlier sample exists yet, so neither processor usage nor transfer rates can be taken;
    // the totals are the raw counters.
    const SystemStats first = reader.read();
    // Converting to JSON leaves out the keys of figures the read did not have.
    const nlohmann::json json = first;
    EXPECT_FALSE(json.contains("cpu"));
    EXPECT_FALSE(json.contains("transfer"));
    EXPECT_EQ(json["totals"], (nlohmann::json {{"diskRead", 0}, {"diskWritten", 0}, {"networkIn", 0}, {"networkOut", 0}}));

    machine.setTicks(1100);
    machine.setCounters(4096, 1024, 500, 50);
    machine.now += 0.1;
    // Only 0.1 s has passed, too short for transfer rates, while processor usage is already given.
    const SystemStats second = reader.read();
    EXPECT_FALSE(second.transfer.has_value());
    ASSERT_TRUE(second.cpu.has_value()); // the ticks need no minimum interval
    EXPECT_EQ(second.cpu->usage, 50.0);
    EXPECT_EQ(second.totals, (SystemStats::Totals {4096, 1024, 500, 50}));

    // 0.25 s after the first call, but only 0.15 s after the second.
    machine.setCounters(8192, 2048, 1000, 100);
    machine.now += 0.15;
    // Still no rates: the interval is measured from the previous read, not from the first one.
    EXPECT_FALSE(reader.read().transfer.has_value());

    machine.setCounters(8192 + 4000, 2048 + 1000, 1000 + 301, 100 + 3);
    // Over 2 s the disk gains 4000 and 1000 bytes, giving 2000 and 500 per second; the network
    // gains 301 and 3 bytes, giving 150.5 and 1.5, which come out as 151 and 2.
    machine.now += 2;
    EXPECT_EQ(reader.read().transfer, (SystemStats::Transfer {2000, 500, 151, 2})); // 150.5 rounds up

    // A disk was ejected: its bytes leave the totals, which is no negative rate.
    machine.setCounters(100, 50, 1301 + 1000, 103 + 1000);
    machine.now += 1;
    // The disk counters fell, so their rate is 0 instead of negative, while the network gained
    // 1000 bytes each way in 1 s.
    EXPECT_EQ(reader.read().transfer, (SystemStats::Transfer {0, 0, 1000, 1000}));
}

TEST(SystemStatsReader, TicksThatStandStillOrCannotBeReadGiveNoProcessorFigures)
{
    Machine machine;
    SystemStatsReader reader(machine.sources());
    // This read only sets the baseline.
    reader.read();
    machine.now += 1;
    EXPECT_FALSE(reader.read().cpu.has_value()); // nothing moved

    // An unreadable sample is remembered like any other: the next call has no
    // figures either, the one after does.
    test::writeFile(machine.file("proc/stat"), "garbage\n");
    machine.now += 1;
    // The garbled file gives no sample, so this read has no figures.
    EXPECT_FALSE(reader.read().cpu.has_value());
    machine.setTicks(1200);
    machine.now += 1;
    // Ticks are readable again, but the baseline is the garbled sample, so no difference can be
    // taken yet.
    EXPECT_FALSE(reader.read().cpu.has_value());
    machine.setTicks(1300);
    machine.now += 1;
    // Now both samples are readable: 1200 to 1300 gives figures.
    EXPECT_TRUE(reader.read().cpu.has_value());
}

TEST(SystemStatsReader, StorageIsAskedForAtMostEveryThirtySecondsEvenWhenItFailed)
{
    Machine machine;
    auto host = std::make_shared<FakeHost>();
    auto sources = machine.sources();
    sources.host = host;
    SystemStatsReader reader(sources);

    // The first read asks the host, which answers nothing; that counts as request 1.
    EXPECT_FALSE(reader.read().storage.has_value());
    host->capacity = VolumeCapacity {500277792768, 201326592000};
    machine.now += 29.5;
    // Only 29.5 s have passed, so the host is not asked even though it now has an answer and the
    // last request failed.
    EXPECT_FALSE(reader.read().storage.has_value());
    EXPECT_EQ(host->capacityRequests, 1);

    machine.now += 0.5;
    // At exactly 30 s the host is asked again and its answer comes through.
    EXPECT_EQ(reader.read().storage, (SystemStats::Storage {500277792768, 201326592000}));
    host->capacity.reset();
    machine.now += 10;
    // Within 30 s the kept answer is returned, though the host has since lost its figures.
    EXPECT_EQ(reader.read().storage, (SystemStats::Storage {500277792768, 201326592000}));
    EXPECT_EQ(host->capacityRequests, 2);
    EXPECT_EQ(SystemStatsReader::readStorage(*host), std::nullopt); // the static one always asks
    EXPECT_EQ(host->capacityRequests, 3);
}

TEST(SystemStatsReader, MemorySummaryFromPageCounts)
{
    QTemporaryDir root;
    const std::uint64_t page = 16384;
    FakeHost host;
    host.memory = 1000 * page;
    host.swap = SwapUsage {2048 * page, 1536 * page, 512 * page};
    VMStatistics vm;
    vm.internalPageCount = 300;
    vm.purgeableCount = 20;
    vm.externalPageCount = 250;
    vm.wireCount = 100;
    vm.compressorPageCount = 50;
    host.vm = vm;

    // With these counts: app is anonymous less purgeable, 300 − 20 = 280 pages; cached is external
    // plus purgeable, 250 + 20 = 270; used is app plus wired plus compressed, 280 + 100 + 50 =
    // 430. Swap reports 512 pages used of 2048, and pressure level 1 reads as normal.
    const auto memory = SystemStatsReader::memory(host, sysctlWith(root, "kern.memorystatus_vm_pressure_level: 1\n"));
    EXPECT_EQ(memory, (SystemStats::Memory {1000 * page, 430 * page, 280 * page, 100 * page, 50 * page, 270 * page,
                                            512 * page, 2048 * page, QString("normal")}));

    struct Case {
        const char* name;
        std::function<void(FakeHost&)> change;
        QByteArray names;
        std::function<void(const std::optional<SystemStats::Memory>&)> check;
    };
    const Case cases[] = {
        {"purgeable not below anonymous gives app 0", [](FakeHost& h) { h.vm->purgeableCount = 300; }, "",
         [&](const auto& m) { EXPECT_EQ(m->app, 0u); EXPECT_EQ(m->cached, 550 * page); }},
        {"used never exceeds total", [](FakeHost& h) { h.vm->wireCount = 900; }, "",
         [&](const auto& m) { EXPECT_EQ(m->used, m->total); }},
        {"pressure 2 is a warning", [](FakeHost&) {}, "kern.memorystatus_vm_pressure_level: 2\n",
         [](const auto& m) { EXPECT_EQ(m->pressure, QString("warning")); }},
        {"pressure 4 is critical", [](FakeHost&) {}, "kern.memorystatus_vm_pressure_level: 4\n",
         [](const auto& m) { EXPECT_EQ(m->pressure, QString("critical")); }},
        {"pressure 3 is no word", [](FakeHost&) {}, "kern.memorystatus_vm_pressure_level: 3\n",
         [](const auto& m) { EXPECT_FALSE(nlohmann::json(*m).contains("pressure")); }},
        {"no pressure level", [](FakeHost&) {}, "", [](const auto& m) { EXPECT_EQ(m->pressure, std::nullopt); }},
        {"swap unreadable is 0", [](FakeHost& h) { h.swap.reset(); }, "",
         [](const auto& m) { EXPECT_EQ(m->swapUsed, 0u); EXPECT_EQ(m->swapTotal, 0u); }},
        {"no statistics", [](FakeHost& h) { h.vm.reset(); }, "", [](const auto& m) { EXPECT_EQ(m, std::nullopt); }},
        {"no memory size", [](FakeHost& h) { h.memory.reset(); }, "", [](const auto& m) { EXPECT_EQ(m, std::nullopt); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case changes its own copy, so every case starts from the host set up above.
        FakeHost changed = host;
        c.change(changed);
        // Cases with empty names give the reader no pressure level to read.
        c.check(SystemStatsReader::memory(changed, sysctlWith(root, c.names)));
    }
}

TEST(SystemStatsReader, MemoryDetailInBytes)
{
    FakeHost host;
    VMStatistics vm;
    vm.freeCount = 10;
    vm.speculativeCount = 4;
    vm.activeCount = 1;
    vm.inactiveCount = 2;
    vm.purgeableCount = 3;
    vm.externalPageCount = 5;
    vm.totalUncompressedPagesInCompressor = 6;
    vm.pageins = 7;
    vm.pageouts = 8;
    vm.swapins = 9;
    vm.swapouts = 11;
    host.vm = vm;
    const std::uint64_t p = 16384;
    // Free is free pages less speculative ones, 10 − 4 = 6; every other figure is its page count
    // times the page size.
    EXPECT_EQ(SystemStatsReader::memoryDetail(host),
              (SystemStats::MemoryDetail {6 * p, 1 * p, 2 * p, 3 * p, 5 * p, 6 * p, 7 * p, 8 * p, 9 * p, 11 * p}));
    host.vm->speculativeCount = 12; // more speculative than free pages
    // Speculative pages exceeding free pages give 0 free instead of a wrapped-around count.
    EXPECT_EQ(SystemStatsReader::memoryDetail(host)->free, 0u);
    host.vm.reset();
    EXPECT_EQ(SystemStatsReader::memoryDetail(host), std::nullopt);
}

TEST(SystemStatsReader, CoreGroupsComeHighestLevelFirstAndMustCoverTheProcessors)
{
    struct Case {
        const char* name;
        QByteArray names;
        std::vector<SystemStats::CoreGroup> groups;
    };
    // Groups are listed from the highest-numbered level down, and are given only when their
    // processor counts add up to the two processors setTicks writes; any other case yields an
    // empty list.
    const Case cases[] = {
        {"efficiency level first",
         "hw.nperflevels: 2\nhw.perflevel0.name: Performance\nhw.perflevel0.logicalcpu: 1\n"
         "hw.perflevel1.name: Efficiency\nhw.perflevel1.logicalcpu: 1\n",
         {{"Efficiency", 1}, {"Performance", 1}}},
        {"no levels", "hw.ncpu: 2\n", {}},
        {"more levels than a processor has",
         "hw.nperflevels: 9\nhw.perflevel0.name: Performance\nhw.perflevel0.logicalcpu: 1\n"
         "hw.perflevel1.name: Efficiency\nhw.perflevel1.logicalcpu: 1\n",
         {}},
        {"nearly a million levels", test::readFile(test::fixturePath("Hostile/minimized-nperflevels.txt")), {}},
        {"a level without processors is skipped, and the rest does not cover both",
         "hw.nperflevels: 2\nhw.perflevel0.name: Performance\nhw.perflevel0.logicalcpu: 1\n"
         "hw.perflevel1.name: Efficiency\nhw.perflevel1.logicalcpu: 0\n",
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Machine machine;
        test::writeFile(machine.file("sysctl/names.txt"), c.names);
        SystemStatsReader reader(machine.sources());
        // Groups come with the processor figures, so a baseline read and moved ticks are needed
        // before they appear.
        reader.read();
        machine.setTicks(2000);
        machine.now += 1;
        const auto cpu = reader.read().cpu;
        ASSERT_TRUE(cpu.has_value());
        EXPECT_EQ(cpu->groups, c.groups);
    }
}

TEST(SystemStatsReader, GraphicsUseIsTheBusiestAcceleratorClamped)
{
    struct Case {
        const char* name;
        // Each test string counts as not a number, so a list holding only one gives no graphics
        // figure.
        QVariantList utilizations; // one accelerator each; an invalid value: no statistics
        std::optional<double> gpu;
    };
    const Case cases[] = {
        {"over 100", {qint64(104)}, 100.0},
        {"the busier of two", {qint64(12), qint64(30)}, 30.0},
        {"below 0", {-3.5}, 0.0},
        {"a fraction", {12.5}, 12.5},
        {"not a number", {QStringLiteral("30")}, std::nullopt},
        {"without statistics, and one with", {QVariant(), qint64(7)}, 7.0},
        {"no accelerators", {}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Machine machine;
        QVariantList accelerators;
        for (const QVariant& utilization : c.utilizations) {
            QVariantMap accelerator {{"IOClass", "AGXAcceleratorG15X"}};
            // Leaving the value out drops the PerformanceStatistics key entirely, so that
            // accelerator is skipped.
            if (utilization.isValid())
                accelerator.insert("PerformanceStatistics", QVariantMap {{"Device Utilization %", utilization}});
            accelerators << accelerator;
        }
        test::writeFile(machine.file("ioreg/IOAccelerator.plist"),
                        PropertyList::serialize(accelerators, PropertyList::Format::Xml));
        SystemStatsReader reader(machine.sources());
        // Graphics use needs no baseline, so the first read already has it.
        EXPECT_EQ(reader.read().gpu, c.gpu);
    }
}

TEST(SystemStatsReader, UptimeAndProcessCount)
{
    Machine machine;
    SystemStatsReader reader(machine.sources());
    // Uptime is the clock less the btime line, 1799990000, with the fraction dropped: 3600.75
    // gives 3600.
    machine.now = 1799990000 + 3600.75;
    SystemStats stats = reader.read();
    EXPECT_EQ(stats.uptime, 3600);
    // Process count comes from numbered folders under proc holding a status file.
    EXPECT_FALSE(stats.processes.has_value()); // no process folders

    for (const char* pid : {"1", "88", "412"})
        test::writeFile(machine.file(QStringLiteral("proc/%1/status").arg(pid)), "Name:\tx\n");
    // A clock behind the boot time gives an uptime of 0, not a negative one.
    machine.now = 1799990000 - 50; // a clock behind the boot time
    stats = reader.read();
    EXPECT_EQ(stats.uptime, 0);
    EXPECT_EQ(stats.processes, 3);

    test::writeFile(machine.file("proc/stat"), "cpu0 1 0 0 1\n");
    // Without a btime line there is no uptime at all.
    EXPECT_FALSE(reader.read().uptime.has_value());
}

TEST(SystemStatsReader, ReadsTheSimulatedMac)
{
    // Reads a checked-in folder of system files; pinning the clock makes the uptime a fixed
    // number.
    auto sources = SystemStatsReader::Sources::of(SystemRoot(test::sourcePath("Platform/SimulatedMac")));
    sources.clock = [] { return 1797339900.0; }; // Tuesday 15 December 2026, 14:05 +01:00
    SystemStatsReader reader(sources);
    const SystemStats stats = reader.read();
    EXPECT_EQ(stats.uptime, 165769); // since the restart on Sunday at 16:02:11
    ASSERT_TRUE(stats.memory.has_value());
    EXPECT_EQ(stats.memory->total, 18ull << 30);
    EXPECT_LT(stats.memory->used, stats.memory->total);
    EXPECT_EQ(stats.memory->pressure, QString("normal"));
    EXPECT_EQ(stats.thermal.battery, 30.5);
    EXPECT_EQ(stats.thermal.pressure, QString("nominal"));
    EXPECT_EQ(stats.thermal.chipHottest, 47.1);
    EXPECT_EQ(stats.fans.size(), 2u);
    ASSERT_TRUE(stats.gpu.has_value());
    EXPECT_GE(*stats.gpu, 0.0);
    ASSERT_TRUE(stats.totals.has_value());
    EXPECT_GT(stats.totals->diskRead, 0u);
    // en0 and awdl0 and llw0 and the tunnel utun2 carried traffic; the tunnel is not counted.
    EXPECT_EQ(stats.totals->networkIn, 40802189312u + 18874368u + 1048576u);
    EXPECT_EQ(stats.processes, 33); // the table less kernel_task, pid 0
}

TEST(SystemStatsReader, ReadsPlausibleFiguresOfThisMachine)
{
    SystemStatsReader reader(SystemStatsReader::Sources::of(SystemRoot("/")));
    reader.read();
    // A pause longer than the fifth of a second transfer rates need, so this read is expected to
    // have them.
    QThread::msleep(300);
    const SystemStats stats = reader.read();

    ASSERT_TRUE(stats.cpu.has_value());
    EXPECT_FALSE(stats.cpu->cores.empty());
    // Only bounds are checked, since the real machine's figures vary from run to run.
    for (const double percent : {stats.cpu->usage, stats.cpu->user, stats.cpu->system}) {
        EXPECT_GE(percent, 0.0);
        EXPECT_LE(percent, 100.0);
    }
    for (const double core : stats.cpu->cores) {
        EXPECT_GE(core, 0.0);
        EXPECT_LE(core, 100.0);
    }
    EXPECT_EQ(stats.cpu->load.size(), 3u);
    ASSERT_TRUE(stats.memory.has_value());
    EXPECT_GT(stats.memory->total, 0u);
    EXPECT_GT(stats.memory->used, 0u);
    EXPECT_LT(stats.memory->used, stats.memory->total);
    EXPECT_TRUE(stats.memoryDetail.has_value());
    ASSERT_TRUE(stats.storage.has_value());
    EXPECT_GT(stats.storage->total, 0);
    EXPECT_LE(stats.storage->available, stats.storage->total);
    EXPECT_GT(stats.uptime.value_or(0), 0);
    EXPECT_GE(stats.processes.value_or(0), 1);
    EXPECT_TRUE(stats.transfer.has_value());
    EXPECT_TRUE(stats.totals.has_value());
}
} // namespace QUILLMERE_UNIT_ID
} // namespace
