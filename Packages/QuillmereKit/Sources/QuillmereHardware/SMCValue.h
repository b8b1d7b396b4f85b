#pragma once

#include <cstdint>
#include <optional>
#include <span>

namespace quillmere::SMCValue {

// The number an SMC value's raw bytes hold, by the value's four-character data
// type: "flt " (a 32-bit float, least significant byte first; infinities and
// NaN are refused), "fpe2" (unsigned 16-bit, most significant byte first,
// times 0.25), "ui8 " and "ui16" (unsigned, most significant byte first).
// Absent for any other type or too few bytes.
std::optional<double> decode(std::uint32_t type, std::span<const std::uint8_t> bytes);

} // namespace quillmere::SMCValue
