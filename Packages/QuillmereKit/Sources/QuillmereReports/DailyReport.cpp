#include "QuillmereReports/DailyReport.h"

#include "QuillmereCore/Coding.h"

namespace quillmere {

using Coding::putIfPresent;
using Coding::text;

void to_json(nlohmann::json& json, const DailyReport::Level& level)
{
    json = {
        {"ts", level.ts},
        {"at", text(level.at)},
        {"charge", level.charge},
        {"mode", text(level.mode)},
        {"dark_wake", level.darkWake},
    };
    putIfPresent(json, "system_mw", level.systemMw);
    putIfPresent(json, "thermal", level.thermal);
    putIfPresent(json, "battery_temp", level.batteryTemp);
}

void to_json(nlohmann::json& json, const DailyReport::Item& item)
{
    json = {
        {"started_at", text(item.startedAt)},
        {"ended_at", text(item.endedAt)},
        {"mode", text(item.mode)},
        {"duration", text(item.duration)},
        {"duration_seconds", item.durationSeconds},
        {"change", item.change},
    };
}

void to_json(nlohmann::json& json, const DailyReport::AppSummary& app)
{
    json = {
        {"app", text(app.app)},
        {"average_cpu", app.averageCpu},
        {"peak_cpu", app.peakCpu},
        {"samples", app.samples},
        {"sweeps", app.sweeps},
    };
    putIfPresent(json, "average_power", app.averagePower);
    putIfPresent(json, "energy_share", app.energyShare);
}

void to_json(nlohmann::json& json, const DailyReport& report)
{
    json = {
        {"version", report.version},
        {"summary", report.summary},
        {"levels", report.levels},
        {"wakes", report.wakes},
        {"sessions", report.sessions},
        {"notable_sessions", report.notableSessions},
        {"away", report.away},
        {"apps", report.apps},
    };
}

} // namespace quillmere
