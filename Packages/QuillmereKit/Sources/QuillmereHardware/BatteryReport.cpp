/*
 * Turns a BatteryReport into a JSON object and back, using its field names as keys. Writing always
 * gives condition and adds the other five only when they hold a value; reading needs condition and
 * lets the rest be missing.
 */
#include "QuillmereHardware/BatteryReport.h"

#include "QuillmereCore/Coding.h"

namespace quillmere {

void to_json(nlohmann::ordered_json& json, const BatteryReport& report)
{
    using namespace Coding;
    // Starts from a fresh object, so keys already in json never survive into the result.
    json = nlohmann::ordered_json::object();
    json["condition"] = text(report.condition);
    putIfPresent(json, "maximumCapacityPercent", report.maximumCapacityPercent);
    putIfPresent(json, "cycleCount", report.cycleCount);
    putIfPresent(json, "maker", report.maker);
    putIfPresent(json, "model", report.model);
    putIfPresent(json, "technology", report.technology);
}

void from_json(const nlohmann::ordered_json& json, BatteryReport& report)
{
    using namespace Coding;
    report.condition = required<QString>(json, "condition");
    report.maximumCapacityPercent = optional<std::int64_t>(json, "maximumCapacityPercent");
    report.cycleCount = optional<std::int64_t>(json, "cycleCount");
    report.maker = optional<QString>(json, "maker");
    report.model = optional<QString>(json, "model");
    report.technology = optional<QString>(json, "technology");
}

} // namespace quillmere
