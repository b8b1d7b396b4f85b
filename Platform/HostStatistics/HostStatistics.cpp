/*
 * Reads the host's Linux figures from text files under the system root and turns them into the
 * platform-neutral structures of the header. Each method reads its file afresh, parses only the
 * fields it needs, and returns none when the file cannot be read or a figure it requires is
 * missing or not a number. The meminfo and vmstat readers share table and readTable, which pick
 * the named lines into a hash, and vmStatistics turns their kilobytes into pages with pageSize.
 * Volume capacity alone asks statvfs, on the path placed under the root.
 */
#include "Platform/HostStatistics/HostStatistics.h"

#include "Platform/ProcFiles/ProcText.h"

#include <QFile>
#include <QHash>

#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>

namespace quillmere {
namespace {

// The named lines' numbers of proc/meminfo ("Name: value kB", in kilobytes)
// or proc/vmstat ("name value"); names without such a line are left out. Only
// the lines asked for are parsed: vmstat has some two hundred.
QHash<QByteArray, std::uint64_t> table(QByteArrayView text, std::initializer_list<QByteArrayView> names)
{
    QHash<QByteArray, std::uint64_t> values;
    for (const QByteArrayView line : ProcText::lines(text)) {
        qsizetype nameEnd = 0;
        // The name ends at the first colon, space or tab, so "MemFree:" and "pgpgin 12" both give
        // their bare names, while "Active(file):" keeps its parentheses.
        while (nameEnd < line.size() && line[nameEnd] != ':' && line[nameEnd] != ' ' && line[nameEnd] != '\t')
            ++nameEnd;
        const QByteArrayView name = line.first(nameEnd);
        if (std::find(names.begin(), names.end(), name) == names.end())
            continue;
        // The colon, when there is one, is stepped over so the fields start at the value:
        // "MemFree:   812344 kB" gives "812344" and "kB", and only the first is taken; the unit is
        // not checked.
        const auto fields = ProcText::fields(line.sliced(nameEnd + (nameEnd < line.size() && line[nameEnd] == ':')));
        if (fields.empty())
            continue;
        // A value that is not a whole number leaves its name out, just as a missing line does; a
        // name seen twice keeps its later value, since QHash::insert replaces.
        if (const auto value = SystemFile::decimal<std::uint64_t>(fields[0]))
            values.insert(name.toByteArray(), *value);
    }
    return values;
}

std::optional<QHash<QByteArray, std::uint64_t>> readTable(const SystemRoot& root, const QString& path,
                                                          std::initializer_list<QByteArrayView> names)
{
    const auto text = ProcText::readKept(root, path);
    if (!text)
        return std::nullopt;
    return table(*text, names);
}

} // namespace

ProcHostStatistics::ProcHostStatistics(SystemRoot root)
    : m_root(std::move(root))
{
}

std::optional<std::vector<ProcessorTicks>> ProcHostStatistics::processorLoad() const
{
    const auto stat = ProcText::readKept(m_root, QStringLiteral("/proc/stat"));
    if (!stat)
        return std::nullopt;
    std::vector<ProcessorTicks> processors;
    for (const QByteArrayView line : ProcText::lines(*stat)) {
        const auto fields = ProcText::fields(line);
        // "cpu" alone is the sum of all processors; "cpuN" is processor N.
        if (fields.size() < 5 || !fields[0].startsWith("cpu") || fields[0].size() == 3)
            continue;
        std::array<std::uint64_t, 7> counts {}; // user nice system idle iowait irq softirq
        // A line with fewer than seven counters leaves the rest at 0, and counters after the
        // seventh are not read. A counter that is not a number fails the whole call rather than
        // skipping that processor.
        for (std::size_t i = 0; i < counts.size() && i + 1 < fields.size(); ++i) {
            const auto count = SystemFile::decimal<std::uint64_t>(fields[i + 1]);
            if (!count)
                return std::nullopt;
            counts[i] = *count;
        }
        const auto [user, nice, system, idle, iowait, irq, softirq] = counts;
        // The braces follow ProcessorTicks' order (user, system, idle, nice). For example, user
        // 100, nice 5, system 40, idle 900, iowait 10, irq 3 and softirq 2 give {100, 45, 910, 5}.
        processors.push_back({user, system + irq + softirq, idle + iowait, nice});
    }
    // A stat file without any "cpuN" line gives none, not an empty list.
    if (processors.empty())
        return std::nullopt;
    return processors;
}

std::optional<VMStatistics> ProcHostStatistics::vmStatistics() const
{
    const auto memory = readTable(m_root, QStringLiteral("/proc/meminfo"),
                                  {"MemFree", "Active", "Inactive", "SUnreclaim", "KernelStack", "PageTables",
                                   "Unevictable", "Active(file)", "Inactive(file)", "Active(anon)", "Inactive(anon)",
                                   "Zswap", "Zswapped"});
    const auto vm = readTable(m_root, QStringLiteral("/proc/vmstat"), {"pgpgin", "pgpgout", "pswpin", "pswpout"});
    // Only MemFree is required; any other missing name counts as 0 through value().
    if (!memory || !vm || !memory->contains("MemFree"))
        return std::nullopt;
    const std::uint64_t page = pageSize();
    const auto pages = [&](std::initializer_list<const char*> names) {
        std::uint64_t kilobytes = 0;
        for (const char* name : names)
            kilobytes += memory->value(name);
        // Kilobytes are summed before dividing, so rounding down happens once. For example, 812344
        // kB with 4096-byte pages gives 812344 * 1024 / 4096 = 203086 pages.
        return kilobytes * 1024 / page;
    };
    VMStatistics statistics;
    statistics.freeCount = pages({"MemFree"});
    statistics.activeCount = pages({"Active"});
    statistics.inactiveCount = pages({"Inactive"});
    statistics.wireCount = pages({"SUnreclaim", "KernelStack", "PageTables", "Unevictable"});
    statistics.externalPageCount = pages({"Active(file)", "Inactive(file)"});
    statistics.internalPageCount = pages({"Active(anon)", "Inactive(anon)"});
    statistics.compressorPageCount = pages({"Zswap"});
    statistics.totalUncompressedPagesInCompressor = pages({"Zswapped"});
    // pgpgin and pgpgout count kilobytes and are turned into pages like the meminfo figures;
    // pswpin and pswpout already count pages.
    statistics.pageins = vm->value("pgpgin") * 1024 / page;
    statistics.pageouts = vm->value("pgpgout") * 1024 / page;
    statistics.swapins = vm->value("pswpin");
    statistics.swapouts = vm->value("pswpout");
    return statistics;
}

std::uint64_t ProcHostStatistics::pageSize() const
{
    return static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
}

std::optional<std::uint64_t> ProcHostStatistics::memorySize() const
{
    const auto memory = readTable(m_root, QStringLiteral("/proc/meminfo"), {"MemTotal"});
    if (!memory || !memory->contains("MemTotal"))
        return std::nullopt;
    // The figure is in kilobytes; the result is in bytes.
    return memory->value("MemTotal") * 1024;
}

std::optional<SwapUsage> ProcHostStatistics::swapUsage() const
{
    const auto memory = readTable(m_root, QStringLiteral("/proc/meminfo"), {"SwapTotal", "SwapFree"});
    if (!memory || !memory->contains("SwapTotal") || !memory->contains("SwapFree"))
        return std::nullopt;
    const std::uint64_t total = memory->value("SwapTotal") * 1024;
    // available is clamped to total so that used cannot wrap below zero. For example, SwapTotal
    // 1000 and SwapFree 400 give 1024000 bytes in total, 409600 available and 614400 used.
    const std::uint64_t available = std::min(memory->value("SwapFree") * 1024, total);
    return SwapUsage {total, available, total - available};
}

std::optional<std::array<double, 3>> ProcHostStatistics::loadAverage() const
{
    const auto text = ProcText::readKept(m_root, QStringLiteral("/proc/loadavg"));
    if (!text)
        return std::nullopt;
    // The loadavg line looks like "0.52 0.58 0.59 2/1234 5678"; only its first three fields are
    // read.
    const auto fields = ProcText::fields(text->trimmed());
    if (fields.size() < 3)
        return std::nullopt;
    std::array<double, 3> averages {};
    for (std::size_t i = 0; i < averages.size(); ++i) {
        const auto value = SystemFile::decimal<double>(fields[i]);
        if (!value)
            return std::nullopt;
        averages[i] = *value;
    }
    return averages;
}

int ProcHostStatistics::processCount() const
{
    return static_cast<int>(ProcText::processIDs(m_root).size());
}

std::optional<VolumeCapacity> ProcHostStatistics::volumeCapacity(const QString& path) const
{
    struct statvfs volume {};
    // The absolute path is placed under the system root before statvfs sees it.
    if (::statvfs(QFile::encodeName(m_root.path(path)).constData(), &volume) != 0)
        return std::nullopt;
    // f_blocks and f_bavail are counted in units of f_frsize, and f_bavail leaves out the blocks
    // reserved for the privileged user. For example, 1000 blocks of 4096 bytes give 4096000.
    const auto blockSize = static_cast<std::int64_t>(volume.f_frsize);
    return VolumeCapacity {static_cast<std::int64_t>(volume.f_blocks) * blockSize,
                           static_cast<std::int64_t>(volume.f_bavail) * blockSize};
}

} // namespace quillmere
