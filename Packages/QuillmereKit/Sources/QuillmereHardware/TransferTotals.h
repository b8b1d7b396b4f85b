#pragma once

#include "QuillmereHardware/Registry.h"

#include "Platform/HostStatistics/DiskStatistics.h"
#include "Platform/NetworkInterfaces/NetworkInterfaces.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <utility>

namespace quillmere {

// The machine's cumulative byte counters: read from and written to its
// disks, received and sent over every network interface but loopback and
// tunnels. The disk counters are absent when the machine has no disk
// statistics to read, the network counters when its interface list cannot be
// read. Stateless.
struct TransferTotals {
    std::optional<std::uint64_t> diskRead;
    std::optional<std::uint64_t> diskWritten;
    std::optional<std::uint64_t> networkIn;
    std::optional<std::uint64_t> networkOut;

    // A Mac's counters, the disks' summed over every block-storage driver.
    // Never fails: a driver without statistics, or a counter that cannot be
    // read, counts as 0; without any driver there are no disk counters.
    static TransferTotals read(const Registry& registry, const NetworkInterfaces& interfaces);
    // A Linux machine's counters, the disks' from its disk statistics.
    static TransferTotals read(const ProcDiskStatistics& disks, const NetworkInterfaces& interfaces);

    friend bool operator==(const TransferTotals&, const TransferTotals&) = default;

private:
    // Received and sent bytes over the counted interfaces; none without a list.
    static std::optional<std::pair<std::uint64_t, std::uint64_t>> networkTotals(const NetworkInterfaces& interfaces);
    static bool isTunnel(std::uint16_t index, const NetworkInterfaces& interfaces);
};

} // namespace quillmere
