#pragma once

#include <cmath>
#include <cstdint>
#include <optional>

namespace quillmere::WholeSeconds {

// value truncated toward zero, when that fits a signed 64-bit number; none
// for what does not (NaN, infinities, beyond ±2^63), which converting would
// leave undefined.
inline std::optional<std::int64_t> truncated(double value)
{
    const double whole = std::trunc(value);
    // 2^63 is exact as a double; only values strictly below it convert.
    constexpr double limit = 9223372036854775808.0;
    if (!std::isfinite(whole) || whole >= limit || whole < -limit)
        return std::nullopt;
    return static_cast<std::int64_t>(whole);
}

} // namespace quillmere::WholeSeconds
