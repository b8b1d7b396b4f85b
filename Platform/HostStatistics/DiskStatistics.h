#pragma once

#include "Platform/SystemRoot/SystemRoot.h"

#include <cstdint>
#include <optional>

namespace quillmere {

// Bytes read from and written to a machine's disks since it booted.
struct DiskTotals {
    std::uint64_t bytesRead = 0;
    std::uint64_t bytesWritten = 0;
    friend bool operator==(const DiskTotals&, const DiskTotals&) = default;
};

// The disks of a Linux machine, from "proc/diskstats" under the system root:
// the sectors read and written, which the kernel always counts in 512 bytes
// whatever a disk's own sector size, of every whole disk (a name in
// "sys/block") that is a device of its own. Partitions, and the kernel's
// virtual block devices ("sys/devices/virtual": loop devices, device-mapper
// and RAID volumes, compressed memory), are left out: the disks beneath them
// count the same transfers already. Any thread may read.
class ProcDiskStatistics {
public:
    explicit ProcDiskStatistics(SystemRoot root);

    // None when the statistics cannot be read or name no such disk.
    std::optional<DiskTotals> totals() const;

private:
    bool isDisk(const QString& name) const;

    SystemRoot m_root;
};

} // namespace quillmere
