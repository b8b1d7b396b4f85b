/*
 * Writes the week and month summaries as JSON: each period's counts, its seconds and their
 * ready-made texts always, and the hourly sleep drain and the health and cycle ends only where
 * known.
 */
#include "QuillmereReports/PeriodReports.h"

#include "QuillmereCore/Coding.h"

namespace quillmere {

void to_json(nlohmann::json& json, const PeriodReports::Period& period)
{
    using Coding::putIfPresent;
    using Coding::text;
    json = {
        {"key", text(period.key)},
        {"first_day", text(period.firstDay)},
        {"last_day", text(period.lastDay)},
        {"recorded_days", period.recordedDays},
        {"readings", period.readings},
        {"battery_seconds", period.batterySeconds},
        {"charging_seconds", period.chargingSeconds},
        {"idle_seconds", period.idleSeconds},
        {"awake_seconds", period.awakeSeconds},
        {"battery", text(period.battery)},
        {"charging", text(period.charging)},
        {"idle", text(period.idle)},
        {"awake", text(period.awake)},
        {"average_battery", text(period.averageBattery)},
        {"observed_drain", period.observedDrain},
        {"sleep_drain", period.sleepDrain},
        {"dark_wakes", period.darkWakes},
    };
    // These are absent when the period had less than an hour away on battery or no day with a
    // health check, and their keys are then left out.
    putIfPresent(json, "sleep_drain_per_hour", period.sleepDrainPerHour);
    putIfPresent(json, "start_health", period.startHealth);
    putIfPresent(json, "end_health", period.endHealth);
    putIfPresent(json, "start_cycles", period.startCycles);
    putIfPresent(json, "end_cycles", period.endCycles);
}

void to_json(nlohmann::json& json, const PeriodReports& reports)
{
    // Both lists keep their newest-first order as JSON arrays, each element written through the
    // Period overload.
    json = {{"weeks", reports.weeks}, {"months", reports.months}};
}

} // namespace quillmere
