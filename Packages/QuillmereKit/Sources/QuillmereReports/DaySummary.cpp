/*
 * Codes one local day's figures to JSON for the dashboard's daily reports. Counts, seconds and
 * duration texts are always written, and the wake causes go through ReportJson::counts. Each
 * optional figure is added afterwards, and only when it is set. So a day with no charge readings
 * still yields an object holding all its totals, just without the charge keys.
 */
#include "QuillmereReports/DaySummary.h"

#include "QuillmereCore/Coding.h"
#include "QuillmereReports/ReportJson.h"

namespace quillmere {

void to_json(nlohmann::json& json, const DaySummary& summary)
{
    using Coding::putIfPresent;
    using Coding::text;
    // Some key names differ from the fields they carry. For example, idle_seconds holds plugged-in
    // time that is neither charging nor full.
    json = {
        {"date", text(summary.date)},
        {"day_start_ts", summary.dayStartTs},
        {"day_end_ts", summary.dayEndTs},
        {"readings", summary.readings},
        {"sessions", summary.sessions},
        {"notable_sessions", summary.notableSessions},
        {"brief_checks", summary.briefChecks},
        {"other_notable_sessions", summary.otherNotableSessions},
        {"observed_drain", summary.observedDrain},
        {"observed_gain", summary.observedGain},
        {"sleep_drain", summary.sleepDrain},
        {"dark_wakes", summary.darkWakes},
        {"wake_causes", ReportJson::counts(summary.wakeCauses)},
        {"imported", summary.imported},
        {"battery_seconds", summary.batterySeconds},
        {"charging_seconds", summary.chargingSeconds},
        {"idle_seconds", summary.idleSeconds},
        {"awake_seconds", summary.awakeSeconds},
        {"away_seconds", summary.awaySeconds},
        {"sleep_battery_seconds", summary.sleepBatterySeconds},
        {"battery", text(summary.battery)},
        {"charging", text(summary.charging)},
        {"idle", text(summary.idle)},
        {"awake", text(summary.awake)},
        {"away", text(summary.away)},
    };
    // Each optional key stands alone. A day with less than an hour away on battery drops
    // sleep_drain_per_hour, yet it may still write longest_battery with its change and seconds.
    putIfPresent(json, "sleep_drain_per_hour", summary.sleepDrainPerHour);
    putIfPresent(json, "average_battery_watts", summary.averageBatteryWatts);
    putIfPresent(json, "longest_battery", summary.longestBattery);
    putIfPresent(json, "longest_battery_change", summary.longestBatteryChange);
    putIfPresent(json, "longest_battery_seconds", summary.longestBatterySeconds);
    putIfPresent(json, "first_charge", summary.firstCharge);
    putIfPresent(json, "last_charge", summary.lastCharge);
    putIfPresent(json, "min_charge", summary.minCharge);
    putIfPresent(json, "max_charge", summary.maxCharge);
    putIfPresent(json, "health", summary.health);
    putIfPresent(json, "cycles", summary.cycles);
}

} // namespace quillmere
