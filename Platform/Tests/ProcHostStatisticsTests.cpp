/*
 * Checks ProcHostStatistics against proc files under a SystemRoot. A fixture folder supplies the
 * processor and memory figures, and temporary folders cover load, process count and malformed
 * input. Memory comes back in bytes or in pages of the host's own pageSize(). A figure whose file
 * cannot be parsed comes back as nothing.
 */
#include "Platform/HostStatistics/HostStatistics.h"

#include "TestSupport/TestSupport.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace quillmere;

namespace {
namespace QUILLMERE_UNIT_ID {

namespace {

// Shared fixture tree read by the first two tests.
const SystemRoot fixtureRoot {test::fixturePath("ProcHostStatistics")};

} // namespace

TEST(ProcHostStatistics, ProcessorTicksFoldLinuxTimesIntoTheFourCounters)
{
    const auto processors = ProcHostStatistics(fixtureRoot).processorLoad();
    ASSERT_TRUE(processors.has_value());
    // Four processors, without the summed "cpu" line; system takes the
    // interrupt times, idle the time waiting for input and output.
    ASSERT_EQ(processors->size(), 4u);
    // Each processor's second counter sums three fixture figures and its third sums two; the first
    // and fourth are taken as they stand.
    EXPECT_EQ(processors->front(), (ProcessorTicks {352810, 45031 + 0 + 2410, 521443 + 1601, 402}));
    EXPECT_EQ(processors->back(), (ProcessorTicks {353014, 45196 + 0 + 998, 524364 + 1652, 500}));
}

TEST(ProcHostStatistics, MemoryFiguresInTheHostsTerms)
{
    const ProcHostStatistics host(fixtureRoot);
    const std::uint64_t page = host.pageSize();
    // Converts fixture kilobytes to pages. With a 4096-byte page, 9214788 kB gives 9214788 * 1024
    // / 4096 = 2303697 pages.
    const auto pages = [&](std::uint64_t kilobytes) { return kilobytes * 1024 / page; };

    EXPECT_EQ(host.memorySize(), 16303532ull * 1024);
    // The third figure is the first less the second: 2097148 - 1835004 = 262144 kB, times 1024 for
    // bytes.
    EXPECT_EQ(host.swapUsage(), (SwapUsage {2097148ull * 1024, 1835004ull * 1024, (2097148ull - 1835004ull) * 1024}));

    const auto vm = host.vmStatistics();
    ASSERT_TRUE(vm.has_value());
    EXPECT_EQ(vm->freeCount, pages(9214788));
    EXPECT_EQ(vm->activeCount, pages(3912480));
    EXPECT_EQ(vm->inactiveCount, pages(2406532));
    EXPECT_EQ(vm->internalPageCount, pages(2201316 + 801480));
    EXPECT_EQ(vm->externalPageCount, pages(1711164 + 1605052));
    EXPECT_EQ(vm->wireCount, pages(118224 + 16384 + 40960 + 32768));
    EXPECT_EQ(vm->compressorPageCount, pages(40960));
    EXPECT_EQ(vm->totalUncompressedPagesInCompressor, pages(122880));
    EXPECT_EQ(vm->speculativeCount, 0u);
    EXPECT_EQ(vm->purgeableCount, 0u);
    // Paging in is counted from kilobytes and so converted; swapins and swapouts stay plain
    // counts.
    EXPECT_EQ(vm->pageins, pages(8388608)); // kilobytes paged in
    EXPECT_EQ(vm->swapins, 1200u);
    EXPECT_EQ(vm->swapouts, 6400u);
}

TEST(ProcHostStatistics, LoadProcessesAndCapacity)
{
    QTemporaryDir root;
    for (const char* pid : {"1", "422", "9031"})
        QDir(root.path()).mkpath(QStringLiteral("proc/") + pid);
    // None of these is a positive decimal number, so only the three folders above count as
    // processes.
    for (const char* other : {"self", "sys", "0", "-4", "12a"})
        QDir(root.path()).mkpath(QStringLiteral("proc/") + other);
    test::writeFile(root.filePath("proc/loadavg"), "1.23 0.98 0.71 3/1288 402231\n");

    const ProcHostStatistics host {SystemRoot(root.path())};
    EXPECT_EQ(host.loadAverage(), (std::array<double, 3> {1.23, 0.98, 0.71}));
    EXPECT_EQ(host.processCount(), 3);
    // Only bounds are checked, since the figures depend on the machine running the test.
    const auto capacity = host.volumeCapacity("/");
    ASSERT_TRUE(capacity.has_value());
    EXPECT_GT(capacity->total, 0);
    EXPECT_GE(capacity->availableForImportantUsage, 0);
    EXPECT_LE(capacity->availableForImportantUsage, capacity->total);
    EXPECT_EQ(host.volumeCapacity("/no/such/volume"), std::nullopt);
}

TEST(ProcHostStatistics, UnreadableFilesGiveNothing)
{
    QTemporaryDir root;
    // One bad field on one processor's line makes the whole processor list nothing.
    test::writeFile(root.filePath("proc/stat"), "cpu  1 2 3 4\ncpu0 1 2 three 4\n");
    // A comma in the second field spoils the whole load average.
    test::writeFile(root.filePath("proc/loadavg"), "1.23 0,98 0.71\n");
    test::writeFile(root.filePath("proc/meminfo"), "MemTotal: 1024 kB\n");
    const ProcHostStatistics host {SystemRoot(root.path())};
    EXPECT_EQ(host.processorLoad(), std::nullopt);
    EXPECT_EQ(host.loadAverage(), std::nullopt);
    EXPECT_EQ(host.vmStatistics(), std::nullopt); // no proc/vmstat, no MemFree
    EXPECT_EQ(host.swapUsage(), std::nullopt);
    // memorySize needs MemTotal alone, so it still reads when the other memory figures cannot.
    EXPECT_EQ(host.memorySize(), 1024u * 1024);
    // No numbered folders exist under proc, so the count is zero.
    EXPECT_EQ(host.processCount(), 0);
}
} // namespace QUILLMERE_UNIT_ID
} // namespace
