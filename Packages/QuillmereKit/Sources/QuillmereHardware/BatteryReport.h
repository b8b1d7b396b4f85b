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
    // What the pack says of itself where the system tells it (a Linux
    // machine's power supplies): its maker, its model and its cell chemistry.
    std::optional<QString> maker = std::nullopt;
    std::optional<QString> model = std::nullopt;
    std::optional<QString> technology = std::nullopt;
    friend bool operator==(const BatteryReport&, const BatteryReport&) = default;
};

// "condition" always, the other keys only when present.
void to_json(nlohmann::ordered_json& json, const BatteryReport& report);
void from_json(const nlohmann::ordered_json& json, BatteryReport& report);

} // namespace quillmere
