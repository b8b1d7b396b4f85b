#pragma once

#include "Platform/SystemRoot/SystemRoot.h"

#include <QString>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace quillmere {

// One processor's tick counters since boot, in the kernel's order.
struct ProcessorTicks {
    std::uint64_t user = 0;
    std::uint64_t system = 0;
    std::uint64_t idle = 0;
    std::uint64_t nice = 0;
    friend bool operator==(const ProcessorTicks&, const ProcessorTicks&) = default;
};

// The host's 64-bit virtual-memory statistics: page counts, and the
// cumulative counts of pages moved since boot.
struct VMStatistics {
    std::uint64_t freeCount = 0;
    std::uint64_t activeCount = 0;
    std::uint64_t inactiveCount = 0;
    std::uint64_t wireCount = 0;
    std::uint64_t speculativeCount = 0;
    std::uint64_t purgeableCount = 0;
    std::uint64_t externalPageCount = 0; // file-backed
    std::uint64_t internalPageCount = 0; // anonymous
    std::uint64_t compressorPageCount = 0; // held by the compressor
    std::uint64_t totalUncompressedPagesInCompressor = 0;
    std::uint64_t pageins = 0;
    std::uint64_t pageouts = 0;
    std::uint64_t swapins = 0;
    std::uint64_t swapouts = 0;
    friend bool operator==(const VMStatistics&, const VMStatistics&) = default;
};

// Swap in bytes.
struct SwapUsage {
    std::uint64_t total = 0;
    std::uint64_t available = 0;
    std::uint64_t used = 0;
    friend bool operator==(const SwapUsage&, const SwapUsage&) = default;
};

// A volume's size and the bytes available for important use, in bytes.
struct VolumeCapacity {
    std::int64_t total = 0;
    std::int64_t availableForImportantUsage = 0;
    friend bool operator==(const VolumeCapacity&, const VolumeCapacity&) = default;
};

// The host-wide figures of the machine being read: processor load, virtual
// memory, swap, load average, processes and volume capacity. Each call reads
// afresh; none means the call failed. Any thread may call.
class HostStatistics {
public:
    virtual ~HostStatistics() = default;

    // Each processor's ticks, in processor order.
    virtual std::optional<std::vector<ProcessorTicks>> processorLoad() const = 0;
    virtual std::optional<VMStatistics> vmStatistics() const = 0;
    // The size of a memory page in bytes.
    virtual std::uint64_t pageSize() const = 0;
    // Physical memory in bytes.
    virtual std::optional<std::uint64_t> memorySize() const = 0;
    virtual std::optional<SwapUsage> swapUsage() const = 0;
    // The 1-, 5- and 15-minute load averages.
    virtual std::optional<std::array<double, 3>> loadAverage() const = 0;
    // The number of processes on the machine; 0 when they cannot be listed.
    virtual int processCount() const = 0;
    // The capacity of the volume holding path (an absolute path on the
    // machine being read).
    virtual std::optional<VolumeCapacity> volumeCapacity(const QString& path) const = 0;
};

// The host figures from Linux's own files under the system root, which hold
// the same figures in their own terms:
// - processors: the "cpuN" lines of "proc/stat" (user; nice; system with the
//   interrupt times; idle with the time waiting for input and output);
// - memory: "proc/meminfo" and "proc/vmstat": anonymous pages are the active
//   and inactive anonymous ones, file-backed pages the active and inactive
//   file ones, wired memory the kernel's unreclaimable slab, stacks and page
//   tables with the unevictable pages, the compressor's pages those of zswap
//   (and "Zswapped" what they hold uncompressed), page-ins and page-outs the
//   paged-in and paged-out kilobytes in pages, swap-ins and swap-outs the
//   swapped pages. Linux has neither speculative nor purgeable pages: 0.
//   Physical memory is "MemTotal", swap "SwapTotal" less "SwapFree" in use;
// - load: "proc/loadavg"; processes: the numbered folders of "proc";
// - volume capacity: the file system holding the path under the root, the
//   blocks free to unprivileged users counting as available.
class ProcHostStatistics final : public HostStatistics {
public:
    explicit ProcHostStatistics(SystemRoot root);

    std::optional<std::vector<ProcessorTicks>> processorLoad() const override;
    std::optional<VMStatistics> vmStatistics() const override;
    std::uint64_t pageSize() const override;
    std::optional<std::uint64_t> memorySize() const override;
    std::optional<SwapUsage> swapUsage() const override;
    std::optional<std::array<double, 3>> loadAverage() const override;
    int processCount() const override;
    std::optional<VolumeCapacity> volumeCapacity(const QString& path) const override;

private:
    SystemRoot m_root;
};

} // namespace quillmere
