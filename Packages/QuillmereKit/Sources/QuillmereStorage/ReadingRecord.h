#pragma once

#include "QuillmereCore/PowerMode.h"

#include <cstdint>
#include <optional>

namespace quillmere {

// One stored battery reading; at most one per second. Times are whole seconds
// since 1970. Built with ts, charge and mode, the rest set field by field.
struct ReadingRecord {
    std::int64_t ts = 0;
    std::int64_t charge = 0; // percent
    PowerMode mode = PowerMode::onBattery;
    bool darkWake = false;
    std::optional<std::int64_t> remainingMAh = std::nullopt;
    std::optional<std::int64_t> fullChargeMAh = std::nullopt;
    std::optional<std::int64_t> voltageMV = std::nullopt;
    std::optional<std::int64_t> amperageMA = std::nullopt; // signed as the battery reports it
    std::optional<std::int64_t> batteryMilliwatts = std::nullopt; // signed
    std::optional<std::int64_t> systemMilliwatts = std::nullopt; // the whole system's draw
    std::optional<std::int64_t> notChargingReason = std::nullopt; // the battery's own code
    std::optional<std::int64_t> thermal = std::nullopt; // the thermal-pressure level's number, 0 to 4
    std::optional<std::int64_t> thermallyLimitedSeconds = std::nullopt;
    std::optional<double> batteryTemperature = std::nullopt; // °C
    std::optional<double> chipTemperature = std::nullopt; // °C
    bool imported = false; // rebuilt or imported rather than measured

    friend bool operator==(const ReadingRecord&, const ReadingRecord&) = default;
};

} // namespace quillmere
