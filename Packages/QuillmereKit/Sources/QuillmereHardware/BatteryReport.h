#pragma once

#include <QString>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>

namespace quillmere {

// The system's own verdict on the battery, as the system profiler tells it.
struct BatteryReport {
    QString condition; // the condition word or phrase, trimmed ("Normal", "Service Recommended")
    std::optional<std::int64_t> maximumCapacityPercent; // of the design capacity
    std::optional<std::int64_t> cycleCount;
    friend bool operator==(const BatteryReport&, const BatteryReport&) = default;
};

// "condition" always, the other two keys only when present.
void to_json(nlohmann::ordered_json& json, const BatteryReport& report);
void from_json(const nlohmann::ordered_json& json, BatteryReport& report);

} // namespace quillmere
