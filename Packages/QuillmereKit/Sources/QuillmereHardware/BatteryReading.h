#pragma once

#include "QuillmereHardware/PowerSource.h"
#include "QuillmereHardware/PropertyDictionary.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>

namespace quillmere {

// One reading of the internal battery, from the properties of its registry
// service ("AppleSmartBattery"): charge, state, cycles, capacities, voltage
// and current, temperature, the system's power draw and, while external power
// is connected, the adapter.
struct BatteryReading {
    BatteryReading() = default;
    // Builds the reading from the battery service's properties and the port
    // that supplies power (kept only while external power is connected).
    // Throws HardwareError: noBattery when "BatteryInstalled" is false;
    // invalidReading "no CurrentCapacity" without the charge; invalidReading
    // "charge <n> %, <c> cycles" when the charge lies outside 0 to 100 or the
    // cycle count is negative. In that order. A battery that does not know its
    // cycle count (many a laptop's on Linux) gives a reading without one.
    BatteryReading(const PropertyDictionary& registry, std::optional<PowerSource::Port> port);

    std::int64_t chargePercent = 0;
    bool isCharging = false;
    bool isFullyCharged = false;
    bool isPluggedIn = false;
    std::optional<std::int64_t> cycleCount;
    std::optional<std::int64_t> designCycleCount;
    std::optional<std::int64_t> remainingMAh;
    std::optional<std::int64_t> fullChargeMAh;
    std::optional<std::int64_t> nominalMAh;
    std::optional<std::int64_t> designMAh;
    std::optional<std::int64_t> voltageMV;
    std::optional<std::int64_t> amperageMA;       // negative while discharging
    std::optional<std::int64_t> systemMilliwatts; // the whole system's draw
    std::optional<std::int64_t> notChargingReason;
    std::optional<std::int64_t> thermallyLimitedSeconds;
    std::optional<std::int64_t> minutesToFull;    // only while charging
    std::optional<double> temperature;            // °C
    std::optional<PowerSource> power;             // only while plugged in

    // The battery's own power, mW, positive while charging: voltage × current,
    // rounded half away from zero; absent without both figures.
    std::optional<std::int64_t> batteryMilliwatts() const;
    // Nominal (else full-charge) capacity against the design capacity, in
    // percent, rounded and capped at 100; absent without them.
    std::optional<std::int64_t> healthPercent() const;

    friend bool operator==(const BatteryReading&, const BatteryReading&) = default;
};

// The stored fields by name (absent ones left out), then "batteryMilliwatts"
// and "healthPercent" when present. Reading back ignores those two.
void to_json(nlohmann::ordered_json& json, const BatteryReading& reading);
void from_json(const nlohmann::ordered_json& json, BatteryReading& reading);

} // namespace quillmere
