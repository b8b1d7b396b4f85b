#pragma once

#include "QuillmereCore/CurrentReading.h"
#include "QuillmereHardware/BatteryReading.h"

#include <cstdint>
#include <optional>

namespace quillmere {

// What the popover's battery tile shows: the slowly changing capacities and
// cycles of the agent's snapshot, the fast figures of the latest reading.
struct BatteryFigures {
    std::optional<std::int64_t> nominalMAh;
    std::optional<std::int64_t> designMAh;
    // None where the battery does not count its cycles (many a Linux laptop).
    std::optional<std::int64_t> cycles;
    std::optional<std::int64_t> designCycles;
    std::optional<double> volts;
    std::optional<std::int64_t> milliamps; // negative while the battery gives power
    std::optional<double> celsius;
    std::optional<std::int64_t> minutesToFull; // only live readings carry it

    // From the snapshot's reading: the nominal capacity, else the full-charge one.
    static BatteryFigures fromSnapshot(const CurrentReading& reading);

    // Voltage, current and time to full follow the live reading, present or
    // not; its temperature replaces the snapshot's only when it has one.
    BatteryFigures updated(const BatteryReading& reading) const;

    friend bool operator==(const BatteryFigures&, const BatteryFigures&) = default;
};

} // namespace quillmere
