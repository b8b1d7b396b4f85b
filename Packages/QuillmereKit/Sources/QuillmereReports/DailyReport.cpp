#include "QuillmereReports/DailyReport.h"

#include "QuillmereCore/Coding.h"
#include "QuillmereReports/ReportEncoder.h"

#include <charconv>
#include <cmath>
#include <string_view>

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

namespace {

using namespace std::string_view_literals;

void appendJsonInteger(std::string& out, std::int64_t value)
{
    char digits[24];
    const auto [end, error] = std::to_chars(digits, digits + sizeof digits, value);
    out.append(digits, end);
}

// A text as the JSON library writes it: plain printable ASCII as it is,
// straight from the text's own characters (a year of readings holds hundreds
// of thousands of times and modes), anything else through the library itself.
void appendJsonText(std::string& out, const QString& value)
{
    const std::size_t start = out.size();
    out.resize(start + std::size_t(value.size()) + 2);
    char* at = out.data() + start;
    *at++ = '"';
    for (const QChar character : value) {
        const char16_t unit = character.unicode();
        if (unit < 0x20 || unit >= 0x7F || unit == u'"' || unit == u'\\') {
            out.resize(start);
            out += nlohmann::json(value.toStdString()).dump();
            return;
        }
        *at++ = char(unit);
    }
    *at = '"';
}

// One reading with its keys in sorted order, as the encoder writes the tree
// that to_json makes of it.
void appendLevelJson(std::string& out, const DailyReport::Level& level)
{
    out += "{\"at\":"sv;
    appendJsonText(out, level.at);
    if (level.batteryTemp) {
        if (!std::isfinite(*level.batteryTemp))
            throw ReportEncodingError("A report holds a number that is not finite");
        out += ",\"battery_temp\":"sv;
        out += nlohmann::json(*level.batteryTemp).dump();
    }
    out += ",\"charge\":"sv;
    appendJsonInteger(out, level.charge);
    out += level.darkWake ? ",\"dark_wake\":true"sv : ",\"dark_wake\":false"sv;
    out += ",\"mode\":"sv;
    appendJsonText(out, level.mode);
    if (level.systemMw) {
        out += ",\"system_mw\":"sv;
        appendJsonInteger(out, *level.systemMw);
    }
    if (level.thermal) {
        out += ",\"thermal\":"sv;
        appendJsonInteger(out, *level.thermal);
    }
    out += ",\"ts\":"sv;
    appendJsonInteger(out, level.ts);
    out += '}';
}

} // namespace

std::string ReportEncoder::encode(const DailyReport& report) const
{
    // Room for the readings, which make up nearly all of a day's text, so
    // that it is not copied over and over as it grows.
    constexpr std::size_t levelRoom = 128;
    constexpr std::size_t restRoom = 4096;
    std::string out;
    out.reserve(report.levels.size() * levelRoom + restRoom);
    // The keys of to_json below, sorted.
    out += "{\"apps\":"sv;
    out += encode(nlohmann::json(report.apps));
    out += ",\"away\":" + encode(nlohmann::json(report.away));
    out += ",\"levels\":[";
    for (std::size_t i = 0; i < report.levels.size(); ++i) {
        if (i > 0)
            out += ',';
        appendLevelJson(out, report.levels[i]);
    }
    out += "],\"notable_sessions\":" + encode(nlohmann::json(report.notableSessions));
    out += ",\"sessions\":" + encode(nlohmann::json(report.sessions));
    out += ",\"summary\":" + encode(nlohmann::json(report.summary));
    out += ",\"version\":";
    appendJsonInteger(out, report.version);
    out += ",\"wakes\":" + encode(nlohmann::json(report.wakes)) + '}';
    return out;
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
