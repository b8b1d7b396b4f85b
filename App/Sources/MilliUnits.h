#pragma once

#include <cstdint>
#include <optional>

namespace quillmere {

// A figure read in thousandths (mW, mV) in whole units (W, V); absent stays absent.
inline std::optional<double> fromThousandths(const std::optional<std::int64_t>& thousandths)
{
    if (!thousandths)
        return std::nullopt;
    return double(*thousandths) / 1000.0;
}

} // namespace quillmere
