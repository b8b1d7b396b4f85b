#pragma once

#include "QuillmereCore/NightSummary.h"

#include <cstdint>

namespace quillmere::test {

inline constexpr std::int64_t nightEnd = 1785300000;

// An overnight sleep of 8 hours that lost 9 points, more than usual, with
// Bluetooth waking the Mac 14 times and Time Machine holding it awake.
inline NightSummary highNight()
{
    return {.verdict = "high",
            .fromTs = nightEnd - 28800,
            .toTs = nightEnd,
            .seconds = 28800,
            .overnight = true,
            .drain = 9,
            .drainPerHour = 1.125,
            .usualPerHour = 0.3,
            .darkWakes = 14,
            .cause = "wake_source",
            .causeName = "bluetooth",
            .causeCount = 14,
            .darkSeconds = 5400,
            .darkDrain = 6,
            .darkHolder = "backupd"};
}

} // namespace quillmere::test
