/*
 * Gathers one SystemStats per read() from host statistics, kernel names, the registry or Linux
 * disk statistics, network interfaces, HID sensors, thermal-pressure notifications and fans. The
 * constructor binds each component reader to the sources' root and reads the core groups once.
 * read() compares the current tick and transfer samples with those kept from the previous call,
 * then makes the current ones the baseline, so the first call has no processor figures or rates.
 * The startup volume's capacity is cached with its read time and renewed after storageLifetime
 * seconds.
 */
#include "QuillmereHardware/SystemStatsReader.h"

#include "QuillmereCore/SystemClock.h"

#include "Platform/Notify/DBusNotificationCenter.h"
#include "Platform/PropertyList/PropertyNumber.h"

#include <cmath>

namespace quillmere {
namespace {

// A rate in bytes per second, whole; 0 when the counter went backwards (a
// disk was ejected, an interface went away).
double rate(std::uint64_t previous, std::uint64_t current, double seconds)
{
    // Example: 1,000,000 more bytes over 2 seconds gives 500000.
    if (current < previous)
        return 0;
    return std::round(static_cast<double>(current - previous) / seconds);
}

// No rate unless both samples have the counter.
std::optional<double> rate(std::optional<std::uint64_t> previous, std::optional<std::uint64_t> current,
                           double seconds)
{
    if (!previous || !current)
        return std::nullopt;
    return rate(*previous, *current, seconds);
}

std::optional<QString> memoryPressureWord(std::optional<std::int64_t> level)
{
    // An absent level reads as 0 and, like any value other than 1, 2 or 4, gives no word.
    switch (level.value_or(0)) {
    case 1:
        return QStringLiteral("normal");
    case 2:
        return QStringLiteral("warning");
    case 4:
        return QStringLiteral("critical");
    default:
        return std::nullopt;
    }
}

} // namespace

SystemStatsReader::Sources SystemStatsReader::Sources::of(const SystemRoot& root)
{
    return {root, std::make_shared<ProcHostStatistics>(root), std::make_shared<ProcNetworkInterfaces>(root),
            std::make_shared<DBusNotificationCenter>(root), &systemClockSeconds};
}

// Members are initialised in declaration order. m_sources is declared first, so the readers below
// can take their root and notifications from it; m_coreGroups is declared last, after the m_sysctl
// it reads.
SystemStatsReader::SystemStatsReader(Sources sources)
    : m_sources(std::move(sources))
    , m_registry(m_sources.root)
    , m_sysctl(m_sources.root)
    , m_times(m_sources.root)
    , m_disks(m_sources.root)
    , m_temperatures(m_sources.root)
    , m_thermalPressure(m_sources.notifications)
    , m_fans(m_sources.root)
    , m_coreGroups(coreGroups(m_sysctl))
{
}

SystemStats SystemStatsReader::read()
{
    SystemStats stats;
    const std::vector<CPUTicks> current = cpuTicks();
    stats.cpu = SystemStats::CPU::from(m_previousTicks, current, m_coreGroups, loadAverage());

    // On a Mac the disk counters come from the registry; elsewhere they come from the disk
    // statistics under the root.
    const TransferTotals totals = m_sources.root.isMac() ? TransferTotals::read(m_registry, *m_sources.network)
                                                         : TransferTotals::read(m_disks, *m_sources.network);
    const double now = m_sources.clock();
    // Rates need a previous sample more than minimumRateInterval seconds old; otherwise transfer
    // stays absent.
    if (m_previousTransfer && now - m_previousTransfer->at > minimumRateInterval) {
        const double seconds = now - m_previousTransfer->at;
        const TransferTotals& previous = m_previousTransfer->value;
        stats.transfer = SystemStats::Transfer {rate(previous.diskRead, totals.diskRead, seconds),
                                                rate(previous.diskWritten, totals.diskWritten, seconds),
                                                rate(previous.networkIn, totals.networkIn, seconds),
                                                rate(previous.networkOut, totals.networkOut, seconds)};
    }

    stats.gpu = gpuUtilization();
    stats.memory = memory(*m_sources.host, m_sysctl);
    stats.thermal = SystemStats::Thermal::from(m_temperatures.readings(), m_thermalPressure.read());
    stats.fans = m_fans.read();
    stats.storage = cachedStorage();
    stats.uptime = uptime();
    stats.memoryDetail = memoryDetail(*m_sources.host);
    // A count below one is treated as unreadable and left absent.
    if (const int processes = m_sources.host->processCount(); processes >= 1)
        stats.processes = processes;

    // The baseline moves on every call, whether or not this one gave figures.
    m_previousTransfer = Stamped<TransferTotals> {totals, now};
    m_previousTicks = current;

    // Totals are always present, though each counter inside may be absent.
    stats.totals = SystemStats::Totals {totals.diskRead, totals.diskWritten, totals.networkIn, totals.networkOut};
    return stats;
}

std::optional<SystemStats::Memory> SystemStatsReader::memory(const HostStatistics& host, const Sysctl& sysctl)
{
    const auto statistics = host.vmStatistics();
    if (!statistics)
        return std::nullopt;
    const auto total = host.memorySize();
    if (!total)
        return std::nullopt;
    // Without swap figures, both swap fields take the values of a default SwapUsage.
    const SwapUsage swap = host.swapUsage().value_or(SwapUsage {});
    const std::uint64_t page = host.pageSize();
    const MemoryPages pages {statistics->internalPageCount, statistics->purgeableCount, statistics->externalPageCount,
                             statistics->wireCount, statistics->compressorPageCount};

    SystemStats::Memory memory;
    memory.total = *total;
    // Purgeable pages are taken out of the anonymous ones, and the difference is floored at 0. For
    // example, 300000 anonymous and 50000 purgeable pages of 16384 bytes give 250000 × 16384
    // bytes.
    memory.app = (pages.purgeable < pages.anonymous ? pages.anonymous - pages.purgeable : 0) * page;
    memory.wired = pages.wired * page;
    memory.compressed = pages.compressor * page;
    // The page sum can exceed the reported memory size, so used is capped at total.
    memory.used = std::min(*total, memory.app + memory.wired + memory.compressed);
    memory.cached = (pages.external + pages.purgeable) * page;
    memory.swapUsed = swap.used;
    memory.swapTotal = swap.total;
    memory.pressure = memoryPressureWord(sysctl.integer(QStringLiteral("kern.memorystatus_vm_pressure_level")));
    return memory;
}

std::optional<SystemStats::MemoryDetail> SystemStatsReader::memoryDetail(const HostStatistics& host)
{
    const auto statistics = host.vmStatistics();
    if (!statistics)
        return std::nullopt;
    const std::uint64_t page = host.pageSize();
    const VMStatistics& vm = *statistics;
    // Free excludes speculative pages and is floored at 0; every other figure is a page count
    // times the page size.
    return SystemStats::MemoryDetail {
        (vm.speculativeCount < vm.freeCount ? vm.freeCount - vm.speculativeCount : 0) * page,
        vm.activeCount * page,
        vm.inactiveCount * page,
        vm.purgeableCount * page,
        vm.externalPageCount * page,
        vm.totalUncompressedPagesInCompressor * page,
        vm.pageins * page,
        vm.pageouts * page,
        vm.swapins * page,
        vm.swapouts * page,
    };
}

std::optional<SystemStats::Storage> SystemStatsReader::readStorage(const HostStatistics& host)
{
    const auto capacity = host.volumeCapacity(QStringLiteral("/"));
    if (!capacity)
        return std::nullopt;
    return SystemStats::Storage {capacity->total, capacity->availableForImportantUsage};
}

std::optional<SystemStats::Storage> SystemStatsReader::cachedStorage()
{
    // An absent capacity is kept too, so a failing request is not repeated every second.
    if (m_storage && m_sources.clock() - m_storage->at < storageLifetime)
        return m_storage->value;
    // Reached when nothing is cached or the cached reading is at least storageLifetime seconds
    // old. The new result is stamped with a second clock read.
    const auto storage = readStorage(*m_sources.host);
    m_storage = Stamped<std::optional<SystemStats::Storage>> {storage, m_sources.clock()};
    return storage;
}

std::vector<CPUTicks> SystemStatsReader::cpuTicks() const
{
    // A failed read gives an empty vector, for which CPU::from gives no figures; that empty vector
    // also becomes the next baseline.
    return m_sources.host->processorLoad().value_or(std::vector<CPUTicks> {});
}

std::vector<double> SystemStatsReader::loadAverage() const
{
    const auto averages = m_sources.host->loadAverage();
    if (!averages)
        return {};
    return {averages->begin(), averages->end()};
}

std::vector<SystemStats::CoreGroup> SystemStatsReader::coreGroups(const Sysctl& sysctl)
{
    std::vector<SystemStats::CoreGroup> groups;
    const Sysctl names = sysctl.snapshot();
    // A missing level count reads as 0 and yields no groups.
    const std::int64_t levels = names.integer(QStringLiteral("hw.nperflevels")).value_or(0);
    // Processors have one or two kinds of core; a count far beyond that is
    // no processor's, and reading it would only spin through absent names.
    if (levels > maximumPerformanceLevels)
        return groups;
    // The highest level first: efficiency cores before performance cores.
    for (std::int64_t level = levels - 1; level >= 0; --level) {
        // Example: two levels are read as hw.perflevel1 and then hw.perflevel0, each with its
        // .name and .logicalcpu.
        const QString prefix = QStringLiteral("hw.perflevel") + QString::number(level);
        const auto name = names.string(prefix + QStringLiteral(".name"));
        const auto count = names.integer(prefix + QStringLiteral(".logicalcpu"));
        // A level is skipped unless both its name and a count of at least one are present.
        if (name && count && *count >= 1)
            groups.push_back({*name, *count});
    }
    return groups;
}

std::optional<double> SystemStatsReader::gpuUtilization() const
{
    std::optional<double> busiest;
    for (const PropertyDictionary& accelerator : m_registry.services(QStringLiteral("IOAccelerator"))) {
        const QVariant utilization = accelerator.dictionary(QStringLiteral("PerformanceStatistics"))
                                         .values()
                                         .value(QStringLiteral("Device Utilization %"));
        if (!isPropertyNumber(utilization))
            continue;
        // The first number seeds the maximum through value_or, and later ones can only raise it,
        // so the busiest accelerator wins.
        busiest = std::max(busiest.value_or(utilization.toDouble()), utilization.toDouble());
    }
    if (!busiest)
        return std::nullopt;
    // The result is clamped to 0 to 100, whatever the registry reports.
    return std::clamp(*busiest, 0.0, 100.0);
}

std::optional<std::int64_t> SystemStatsReader::uptime() const
{
    const auto boot = m_times.read(QStringLiteral("kern.boottime"));
    // A missing or non-positive boot time gives no uptime.
    if (!boot || boot->seconds <= 0)
        return std::nullopt;
    const auto now = static_cast<std::int64_t>(std::floor(m_sources.clock()));
    // The clock is floored to whole seconds, and a clock behind the boot time yields 0 rather than
    // a negative uptime.
    return std::max<std::int64_t>(0, now - boot->seconds);
}

} // namespace quillmere
