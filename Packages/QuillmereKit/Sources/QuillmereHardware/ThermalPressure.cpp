/*
 * Converts thermal-pressure levels between the enum, its raw number, its word and JSON. Decoding
 * goes through thermalPressure, so JSON input is held to the same 0-to-4 range as any other raw
 * value.
 */
#include "QuillmereHardware/ThermalPressure.h"

#include "QuillmereCore/Coding.h"

namespace quillmere {

std::optional<ThermalPressure> thermalPressure(std::int64_t raw)
{
    // Compares as 64-bit integers before the cast, so a value such as -1 or 5 is turned away
    // instead of becoming an unnamed level.
    if (raw < static_cast<std::int64_t>(ThermalPressure::nominal) || raw > static_cast<std::int64_t>(ThermalPressure::sleeping))
        return std::nullopt;
    return static_cast<ThermalPressure>(raw);
}

QString toString(ThermalPressure level)
{
    switch (level) {
    case ThermalPressure::nominal:
        return QStringLiteral("nominal");
    case ThermalPressure::moderate:
        return QStringLiteral("moderate");
    case ThermalPressure::heavy:
        return QStringLiteral("heavy");
    case ThermalPressure::trapping:
        return QStringLiteral("trapping");
    case ThermalPressure::sleeping:
        return QStringLiteral("sleeping");
    }
    return {};
}

void to_json(nlohmann::json& json, const ThermalPressure& level)
{
    json = static_cast<std::int64_t>(level);
}

void from_json(const nlohmann::json& json, ThermalPressure& level)
{
    const auto number = Coding::integer(json);
    // When the JSON yields no integer, or one outside 0 to 4, decoded is empty and the one error
    // covers both.
    const auto decoded = number ? thermalPressure(*number) : std::nullopt;
    if (!decoded)
        throw DecodingError("thermal pressure must be a whole number from 0 to 4");
    level = *decoded;
}

} // namespace quillmere
