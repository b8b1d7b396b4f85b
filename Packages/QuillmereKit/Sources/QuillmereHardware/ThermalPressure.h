#pragma once

#include <QString>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>

namespace quillmere {

// The thermal-pressure level the operating system publishes, ordered by its
// number. Coded to JSON as its bare number; shown as its word ("nominal" …).
enum class ThermalPressure : std::int64_t {
    nominal = 0,
    moderate = 1,
    heavy = 2,
    trapping = 3,
    sleeping = 4,
};

// The level with that number; none outside 0 to 4.
std::optional<ThermalPressure> thermalPressure(std::int64_t raw);

// The level's word: "nominal", "moderate", "heavy", "trapping" or "sleeping".
QString toString(ThermalPressure level);

void to_json(nlohmann::json& json, const ThermalPressure& level);
// Throws DecodingError for anything but a whole number from 0 to 4.
void from_json(const nlohmann::json& json, ThermalPressure& level);

// Where the thermal-pressure level comes from. Never fails: none when no level
// can be read.
class ThermalPressureSource {
public:
    virtual ~ThermalPressureSource() = default;
    virtual std::optional<ThermalPressure> read() const = 0;
};

} // namespace quillmere
