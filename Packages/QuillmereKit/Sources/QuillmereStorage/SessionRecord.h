#pragma once

#include "QuillmereCore/PowerMode.h"

#include <cstdint>
#include <optional>

namespace quillmere {

// A stretch of time in one power mode and one dark-wake state.
struct SessionRecord {
    std::optional<std::int64_t> id = std::nullopt; // none until the session is stored
    std::int64_t start = 0;
    std::int64_t last = 0; // the latest reading that extended it
    std::optional<std::int64_t> end = std::nullopt; // none while the session is open
    PowerMode mode = PowerMode::onBattery;
    bool darkWake = false;
    std::int64_t startCharge = 0; // percent
    std::int64_t endCharge = 0; // percent, at the latest reading
    std::optional<std::int64_t> startMAh = std::nullopt;
    std::optional<std::int64_t> endMAh = std::nullopt; // at the latest reading
    bool imported = false;

    // A new, unstored, open session that starts and ends at one reading.
    static SessionRecord opening(std::int64_t start, PowerMode mode, bool darkWake, std::int64_t charge,
                                 std::optional<std::int64_t> mAh);

    friend bool operator==(const SessionRecord&, const SessionRecord&) = default;
};

} // namespace quillmere
