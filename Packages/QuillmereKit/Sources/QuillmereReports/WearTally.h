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

// The twelve counts that the wear summary and each health change carry under
// the tally's names, each with its JSON key: the one list of them.
template <typename Visit>
void eachWearCount(Visit&& visit)
{
    visit("plugged_seconds", [](auto& r) -> auto& { return r.pluggedSeconds; });
    visit("high_charge_seconds", [](auto& r) -> auto& { return r.highChargeSeconds; });
    visit("deep_discharges", [](auto& r) -> auto& { return r.deepDischarges; });
    visit("lowest_on_battery", [](auto& r) -> auto& { return r.lowestOnBattery; });
    visit("thermal_tracked_seconds", [](auto& r) -> auto& { return r.thermalTrackedSeconds; });
    visit("warm_seconds", [](auto& r) -> auto& { return r.warmSeconds; });
    visit("warm_charging_seconds", [](auto& r) -> auto& { return r.warmChargingSeconds; });
    visit("heat_limited_seconds", [](auto& r) -> auto& { return r.heatLimitedSeconds; });
    visit("battery_tracked_seconds", [](auto& r) -> auto& { return r.batteryTrackedSeconds; });
    visit("battery_warm_seconds", [](auto& r) -> auto& { return r.batteryWarmSeconds; });
    visit("battery_warm_charging_seconds", [](auto& r) -> auto& { return r.batteryWarmChargingSeconds; });
    visit("battery_hot_plugged_seconds", [](auto& r) -> auto& { return r.batteryHotPluggedSeconds; });
}

// The tally's counts and its peak, copied into a record that carries them.
template <typename Record>
void copyWear(const WearTally& tally, Record& record)
{
    eachWearCount([&](const char*, auto field) { field(record) = field(tally); });
    // A peak of 0 means no temperature was seen.
    if (tally.batteryPeak > 0)
        record.batteryPeak = tally.batteryPeak;
}

// A record's counts and peak, written to JSON; absent ones are left out.
template <typename Record>
void putWear(nlohmann::json& json, const Record& record)
{
    eachWearCount([&](const char* key, auto field) {
        if constexpr (requires { field(record).has_value(); })
            Coding::putIfPresent(json, key, field(record));
        else
            json[key] = field(record);
    });
    Coding::putIfPresent(json, "battery_peak", record.batteryPeak);
}

} // namespace quillmere
