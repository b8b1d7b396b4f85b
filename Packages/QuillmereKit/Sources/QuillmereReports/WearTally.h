#pragma once

#include "QuillmereCore/Coding.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>

namespace quillmere {

// What the battery went through in a span of readings. The seconds between
// two readings go to the state of the earlier one; a gap of more than ten
// minutes, or one after a reading taken in a dark wake, goes nowhere.
// "On an adapter" is any mode but on battery; "charging" is that mode only.
struct WearTally {
    std::int64_t pluggedSeconds = 0;
    std::int64_t batterySeconds = 0;
    std::int64_t highChargeSeconds = 0; // on an adapter above 94 %
    std::int64_t batteryTrackedSeconds = 0; // with a known battery temperature
    std::int64_t batteryWarmSeconds = 0; // battery at 35 °C or more
    std::int64_t batteryWarmChargingSeconds = 0;
    std::int64_t batteryHotPluggedSeconds = 0; // on an adapter at 40 °C or more
    double batteryPeak = 0; // °C; 0 when no temperature was seen
    std::int64_t thermalTrackedSeconds = 0; // with a known thermal-pressure level
    std::int64_t warmSeconds = 0; // thermal pressure above nominal
    std::int64_t warmChargingSeconds = 0;
    std::int64_t deepDischarges = 0; // runs on battery at 20 % or below
    std::optional<std::int64_t> lowestOnBattery = std::nullopt;
    std::int64_t heatLimitedSeconds = 0; // growth of the battery's own count
    std::optional<std::int64_t> thermalSince = std::nullopt; // first reading with a thermal level

    friend bool operator==(const WearTally&, const WearTally&) = default;
};

// The tally's figures that the wear summary and each health change carry
// under the same names: copied from the tally, and written to JSON.
template <typename Record>
void copyWear(const WearTally& tally, Record& record)
{
    record.pluggedSeconds = tally.pluggedSeconds;
    record.highChargeSeconds = tally.highChargeSeconds;
    record.deepDischarges = tally.deepDischarges;
    record.lowestOnBattery = tally.lowestOnBattery;
    record.thermalTrackedSeconds = tally.thermalTrackedSeconds;
    record.warmSeconds = tally.warmSeconds;
    record.warmChargingSeconds = tally.warmChargingSeconds;
    record.heatLimitedSeconds = tally.heatLimitedSeconds;
    record.batteryTrackedSeconds = tally.batteryTrackedSeconds;
    record.batteryWarmSeconds = tally.batteryWarmSeconds;
    record.batteryWarmChargingSeconds = tally.batteryWarmChargingSeconds;
    record.batteryHotPluggedSeconds = tally.batteryHotPluggedSeconds;
    // A peak of 0 means no temperature was seen.
    if (tally.batteryPeak > 0)
        record.batteryPeak = tally.batteryPeak;
}

template <typename Record>
void putWear(nlohmann::json& json, const Record& record)
{
    json["plugged_seconds"] = record.pluggedSeconds;
    json["high_charge_seconds"] = record.highChargeSeconds;
    json["deep_discharges"] = record.deepDischarges;
    Coding::putIfPresent(json, "lowest_on_battery", record.lowestOnBattery);
    json["thermal_tracked_seconds"] = record.thermalTrackedSeconds;
    json["warm_seconds"] = record.warmSeconds;
    json["warm_charging_seconds"] = record.warmChargingSeconds;
    json["heat_limited_seconds"] = record.heatLimitedSeconds;
    json["battery_tracked_seconds"] = record.batteryTrackedSeconds;
    json["battery_warm_seconds"] = record.batteryWarmSeconds;
    json["battery_warm_charging_seconds"] = record.batteryWarmChargingSeconds;
    json["battery_hot_plugged_seconds"] = record.batteryHotPluggedSeconds;
    Coding::putIfPresent(json, "battery_peak", record.batteryPeak);
}

} // namespace quillmere
