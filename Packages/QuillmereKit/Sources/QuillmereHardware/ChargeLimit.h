#pragma once

#include <cstdint>
#include <optional>

namespace quillmere {

// Whether this Mac can cap the battery's charge, and the cap the user set by
// hand. Not coded to JSON: the published current reading carries both figures.
struct ChargeLimit {
    bool isAvailable = false;
    std::optional<std::int64_t> percent; // 1 to 99; absent when none is set or it cannot be read
    // Where the system keeps one (a Linux machine's kernel): the charge, 1 to
    // 99, below which a pack held at the cap charges again; absent elsewhere.
    std::optional<std::int64_t> startPercent = std::nullopt;

    // Not available, no percentage.
    static const ChargeLimit unavailable;

    friend bool operator==(const ChargeLimit&, const ChargeLimit&) = default;
};

inline constexpr ChargeLimit ChargeLimit::unavailable {false, std::nullopt};

} // namespace quillmere
