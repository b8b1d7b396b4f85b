#pragma once

#include "QuillmereHardware/Registry.h"

#include <cstdint>
#include <map>

namespace quillmere {

// GPU time per process, from the graphics accelerators' user clients in the
// I/O registry.
namespace GPUTime {

// Accumulated GPU time in nanoseconds, by pid.
using Times = std::map<std::int32_t, std::uint64_t>;
// Share of GPU time over an interval, percent from 0 to 100, by pid.
using Percents = std::map<std::int32_t, double>;

// The GPU time accumulated so far by every process that holds a user client of
// an "IOAccelerator" service; several clients of one process add up.
Times read(const Registry& registry);

// The share of GPU time each process used between two readings taken seconds
// apart. Empty when there is no earlier reading or no time passed; a process
// whose time did not grow gets no entry.
Percents percent(const Times& before, const Times& after, double seconds);

} // namespace GPUTime
} // namespace quillmere
