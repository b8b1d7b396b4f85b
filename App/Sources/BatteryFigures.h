#pragma once

#include "QuillmereCore/CurrentReading.h"
#include "QuillmereHardware/BatteryReading.h"

#include <cstdint>
#include <optional>

namespace quillmere {

// What the popover's battery tile shows. The slowly changing figures
// (capacities, cycles) come from the agent's reading; a live reading brings
// the fast ones (voltage, current, temperature, time to full).
struct BatteryFigures {
    std::optional<std::int64_t> nominalMAh; // what the battery holds when full today
    std::optional<std::int64_t> designMAh;
    std::optional<std::int64_t> cycles;     // absent when the battery does not count them
    std::optional<std::int64_t> designCycles;
    std::optional<double> volts;
    std::optional<std::int64_t> milliamps;  // positive while charging, negative while the battery gives power
    std::optional<double> celsius;
    std::optional<std::int64_t> minutesToFull; // only live readings carry it

    // From the snapshot's reading: the nominal capacity, else the full-charge one.
    static BatteryFigures fromSnapshot(const CurrentReading& reading);

    // These figures with the live reading's voltage, current and time to full
    // (absent or not) and its temperature when it has one.
    BatteryFigures updated(const BatteryReading& reading) const;

    friend bool operator==(const BatteryFigures&, const BatteryFigures&) = default;
};

} // namespace quillmere
