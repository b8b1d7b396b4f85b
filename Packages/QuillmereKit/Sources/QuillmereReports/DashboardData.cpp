#include "QuillmereReports/DashboardData.h"

#include "QuillmereReports/ReportJson.h"

#include "QuillmereCore/Coding.h"

namespace quillmere {

using Coding::putIfPresent;
using Coding::text;

void to_json(nlohmann::json& json, const DashboardData::Today& today)
{
    json = {
        {"battery", text(today.battery)},
        {"charging", text(today.charging)},
        {"plugged_idle", text(today.pluggedIdle)},
        {"plugged", text(today.plugged)},
        {"awake", text(today.awake)},
    };
}

void to_json(nlohmann::json& json, const DashboardData::TodaySeconds& seconds)
{
    json = {
        {"battery", seconds.battery},
        {"charging", seconds.charging},
        {"idle", seconds.idle},
        {"awake", seconds.awake},
    };
}

void to_json(nlohmann::json& json, const DashboardData::LiveApp& app)
{
    json = {{"app", text(app.app)}, {"cpu", app.cpu}};
    putIfPresent(json, "power", app.power);
    putIfPresent(json, "gpu", app.gpu);
}

void to_json(nlohmann::json& json, const DashboardData& data)
{
    // An object of nlohmann::json keeps its keys in a std::map of UTF-8
    // strings, so they come out in code-point order: these keys, the keys the
    // current reading writes, and the app names of the details alike. Absent
    // values leave their keys out; the document holds no null of its own.
    json = {
        {"current", data.current},
        {"mode", text(data.mode)},
        {"app_details", ReportJson::members(data.appDetails)},
        {"stale_after", data.staleAfter},
        {"today", data.today},
        {"today_seconds", data.todaySeconds},
        {"sessions", data.sessions},
        {"levels", data.levels},
        {"health_history", data.healthHistory},
        {"live_apps", data.liveApps},
        {"battery_apps", data.batteryApps},
        {"away_24h", data.away24h},
        {"wakes_24h", data.wakes24h},
        {"sleep", data.sleep},
        {"wear", data.wear},
        {"health_changes", data.healthChanges},
        {"daily_reports", data.dailyReports},
        {"period_reports", data.periodReports},
        {"activity_24h", data.activity24h},
        {"app_buckets_24h", data.appBuckets24h},
    };
    putIfPresent(json, "tracked_since", data.trackedSince);
    putIfPresent(json, "history_since", data.historySince);
    putIfPresent(json, "session", data.session);
    putIfPresent(json, "live_apps_at", data.liveAppsAt);
    putIfPresent(json, "drain_rate", data.drainRate);
    putIfPresent(json, "hours_left", data.hoursLeft);
    putIfPresent(json, "power_watts", data.powerWatts);
    putIfPresent(json, "last_sleep", data.lastSleep);
    putIfPresent(json, "night", data.night);
    putIfPresent(json, "lifetime", data.lifetime);
    putIfPresent(json, "day_compare", data.dayCompare);
}

} // namespace quillmere
