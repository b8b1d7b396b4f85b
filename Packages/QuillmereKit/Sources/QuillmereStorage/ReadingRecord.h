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
    std::optional<std::int64_t> remainingMAh;
    std::optional<std::int64_t> fullChargeMAh;
    std::optional<std::int64_t> voltageMV;
    std::optional<std::int64_t> amperageMA; // signed as the battery reports it
    std::optional<std::int64_t> batteryMilliwatts; // signed
    std::optional<std::int64_t> systemMilliwatts; // the whole system's draw
    std::optional<std::int64_t> notChargingReason; // the battery's own code
    std::optional<std::int64_t> thermal; // the thermal-pressure level's number, 0 to 4
    std::optional<std::int64_t> thermallyLimitedSeconds;
    std::optional<double> batteryTemperature; // °C
    std::optional<double> chipTemperature; // °C
    bool imported = false; // rebuilt or imported rather than measured

    friend bool operator==(const ReadingRecord&, const ReadingRecord&) = default;
};

} // namespace quillmere
