/*
 * Builds the machine's cumulative disk and network byte counters. On a Mac the disk figures are
 * summed over every block-storage driver in the registry; on Linux they come from the disk
 * statistics' totals. Both paths share networkTotals, which walks the raw interface list message
 * by message. It adds the byte counts of each interface that is neither loopback nor a tunnel, and
 * looks up interface names to spot tunnels.
 */
#include "QuillmereHardware/TransferTotals.h"

#include <cstring>

namespace quillmere {
namespace {

// The walk reads up to the sent bytes, so it needs this much of a message.
constexpr qsizetype minimumMessage = 112;

// Copies the bytes with memcpy rather than casting a pointer, so a field at an offset not aligned
// for Value is still read correctly.
template<typename Value>
Value load(const QByteArray& buffer, qsizetype offset)
{
    Value value {};
    std::memcpy(&value, buffer.constData() + offset, sizeof value);
    return value;
}

std::uint64_t counter(const PropertyDictionary& statistics, const QString& key)
{
    // Read as an unsigned 64-bit value, as the driver keeps it.
    return static_cast<std::uint64_t>(statistics.integer(key).value_or(0));
}

} // namespace

TransferTotals TransferTotals::read(const Registry& registry, const NetworkInterfaces& interfaces)
{
    TransferTotals totals;
    for (const PropertyDictionary& driver : registry.services(QStringLiteral("IOBlockStorageDriver"))) {
        // A driver without statistics has an empty dictionary here: it adds 0.
        const PropertyDictionary statistics = driver.dictionary(QStringLiteral("Statistics"));
        // value_or(0) turns the absent total into a number at the first driver, so the disk totals
        // stay absent only when no driver is listed.
        totals.diskRead = totals.diskRead.value_or(0) + counter(statistics, QStringLiteral("Bytes (Read)"));
        totals.diskWritten = totals.diskWritten.value_or(0) + counter(statistics, QStringLiteral("Bytes (Write)"));
    }
    if (const auto network = networkTotals(interfaces))
        std::tie(totals.networkIn, totals.networkOut) = *network;
    return totals;
}

TransferTotals TransferTotals::read(const ProcDiskStatistics& disks, const NetworkInterfaces& interfaces)
{
    TransferTotals totals;
    if (const auto disk = disks.totals()) {
        totals.diskRead = disk->bytesRead;
        totals.diskWritten = disk->bytesWritten;
    }
    if (const auto network = networkTotals(interfaces))
        std::tie(totals.networkIn, totals.networkOut) = *network;
    return totals;
}

std::optional<std::pair<std::uint64_t, std::uint64_t>> TransferTotals::networkTotals(const NetworkInterfaces& interfaces)
{
    const auto list = interfaces.interfaceList();
    // No readable list leaves both network counters absent, which is distinct from an interface
    // total of zero bytes.
    if (!list)
        return std::nullopt;
    std::uint64_t received = 0;
    std::uint64_t sent = 0;
    // Stops once fewer than minimumMessage bytes remain, so each fixed-offset load below stays
    // inside the buffer.
    for (qsizetype offset = 0; list->size() - offset >= minimumMessage;) {
        const auto length = load<std::uint16_t>(*list, offset + NetworkInterfaces::lengthOffset);
        // A zero length would never advance offset, and the walk would loop forever.
        if (length == 0)
            break;
        if (load<std::uint8_t>(*list, offset + NetworkInterfaces::typeOffset) == NetworkInterfaces::interfaceInfoType) {
            const auto flags = load<std::int32_t>(*list, offset + NetworkInterfaces::flagsOffset);
            const auto index = load<std::uint16_t>(*list, offset + NetworkInterfaces::indexOffset);
            if ((flags & NetworkInterfaces::loopbackFlag) == 0 && !isTunnel(index, interfaces)) {
                received += load<std::uint64_t>(*list, offset + NetworkInterfaces::bytesInOffset);
                sent += load<std::uint64_t>(*list, offset + NetworkInterfaces::bytesOutOffset);
            }
        }
        // Each message, whatever its type, is skipped by its own stated length.
        offset += length;
    }
    return std::pair {received, sent};
}

bool TransferTotals::isTunnel(std::uint16_t index, const NetworkInterfaces& interfaces)
{
    const auto name = interfaces.name(index);
    if (!name)
        return false;
    for (const char* prefix : {"utun", "ipsec", "gif", "stf"}) {
        if (name->startsWith(QLatin1String(prefix)))
            return true;
    }
    return false;
}

} // namespace quillmere
