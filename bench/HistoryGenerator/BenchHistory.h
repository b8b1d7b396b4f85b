#pragma once

#include "QuillmereCore/CurrentReading.h"

#include <QTimeZone>

#include <cstdint>

namespace quillmere::bench {

// Where every benchmark's synthetic history ends: 15 December 2026, 13:05 UTC.
inline constexpr std::int64_t historyEnd = 1797339900;

// The laptop at a moment of the benchmarks: on battery at 64 %, drawing 14.2 W.
inline CurrentReading onBattery(std::int64_t ts, const QTimeZone& zone)
{
    CurrentReading current(ts, CurrentReading::localTimeText(ts, zone), 92, 213, QStringLiteral("Normal"), 64, false,
                           false, false, std::nullopt, {30.5, 52.1, 38.0});
    current.systemMW = 14200;
    return current;
}

} // namespace quillmere::bench
