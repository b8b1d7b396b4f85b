#pragma once

#include <QString>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <map>
#include <optional>

namespace quillmere {

// The figures of one local day; the period reports add them up. Charges are
// percentage points, seconds whole seconds, texts duration texts.
struct DaySummary {
    QString date; // "yyyy-MM-dd"
    std::int64_t dayStartTs = 0;
    std::int64_t dayEndTs = 0; // the next day's start, excluded
    std::int64_t readings = 0; // outside dark wakes
    std::int64_t sessions = 0;
    std::int64_t notableSessions = 0;
    std::int64_t briefChecks = 0; // items too short and too flat to be notable
    std::int64_t otherNotableSessions = 0; // notable, but beyond the eight kept
    std::int64_t observedDrain = 0; // lost over the on-battery items
    std::int64_t observedGain = 0; // gained over the charging items
    double sleepDrain = 0; // the day's share of what unplugged away periods lost, one decimal
    std::int64_t darkWakes = 0;
    std::map<QString, std::int64_t> wakeCauses;
    std::optional<double> sleepDrainPerHour; // from an hour away on battery on, two decimals
    std::optional<double> averageBatteryWatts;
    std::optional<QString> longestBattery;
    std::optional<std::int64_t> longestBatteryChange;
    std::optional<std::int64_t> longestBatterySeconds;
    std::optional<std::int64_t> firstCharge; // dark-wake readings included
    std::optional<std::int64_t> lastCharge;
    std::optional<std::int64_t> minCharge;
    std::optional<std::int64_t> maxCharge;
    std::optional<std::int64_t> health; // the newest check on or before the day
    std::optional<std::int64_t> cycles;
    bool imported = false; // some awake session of the day was rebuilt or taken over
    std::int64_t batterySeconds = 0; // awake seconds per mode
    std::int64_t chargingSeconds = 0;
    std::int64_t idleSeconds = 0; // plugged in, not charging or full
    std::int64_t awakeSeconds = 0;
    std::int64_t awaySeconds = 0; // of away periods, inside the day
    std::int64_t sleepBatterySeconds = 0; // of unplugged away periods, inside the day
    QString battery;
    QString charging;
    QString idle;
    QString awake;
    QString away;

    friend bool operator==(const DaySummary&, const DaySummary&) = default;
};

void to_json(nlohmann::json& json, const DaySummary& summary);

} // namespace quillmere
