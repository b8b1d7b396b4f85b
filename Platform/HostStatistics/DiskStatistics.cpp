#include "Platform/HostStatistics/DiskStatistics.h"

#include "Platform/SystemRoot/SysfsPath.h"
#include "Platform/SystemRoot/SystemFile.h"

#include <QList>

#include <limits>

namespace quillmere {
namespace {

// A line for each block device; thousands of devices stay well below this.
constexpr qint64 statisticsLimit = 4 * 1024 * 1024;
constexpr std::uint64_t sectorSize = 512;
// Fields of a line: major and minor number, name, then the counters, of which
// the third is the sectors read and the seventh the sectors written.
constexpr qsizetype nameField = 2;
constexpr qsizetype sectorsReadField = 5;
constexpr qsizetype sectorsWrittenField = 9;

// A sector count in bytes added to total; false when either overflows.
bool addSectors(std::uint64_t& total, QByteArrayView field)
{
    const auto sectors = SystemFile::decimal<std::uint64_t>(field);
    if (!sectors || *sectors > std::numeric_limits<std::uint64_t>::max() / sectorSize)
        return false;
    return !__builtin_add_overflow(total, *sectors * sectorSize, &total);
}

} // namespace

ProcDiskStatistics::ProcDiskStatistics(SystemRoot root)
    : m_root(std::move(root))
{
}

bool ProcDiskStatistics::isDisk(const QString& name) const
{
    // The device tree writes a "/" of a device's name as "!".
    QString entry = name;
    entry.replace(u'/', u'!');
    if (entry.isEmpty() || entry == QLatin1String(".") || entry == QLatin1String(".."))
        return false;
    const auto device = SysfsPath::resolved(m_root, QStringLiteral("/sys/block/") + entry);
    return device && !device->contains(QLatin1String("/devices/virtual/"));
}

std::optional<DiskTotals> ProcDiskStatistics::totals() const
{
    const auto statistics = m_root.readKept(QStringLiteral("/proc/diskstats"), statisticsLimit);
    if (!statistics)
        return std::nullopt;
    std::optional<DiskTotals> totals;
    for (const QByteArray& line : statistics->split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() <= sectorsWrittenField || !isDisk(QString::fromUtf8(fields[nameField])))
            continue;
        DiskTotals sum = totals.value_or(DiskTotals {});
        if (!addSectors(sum.bytesRead, fields[sectorsReadField]) || !addSectors(sum.bytesWritten, fields[sectorsWrittenField]))
            continue;
        totals = sum;
    }
    return totals;
}

} // namespace quillmere
