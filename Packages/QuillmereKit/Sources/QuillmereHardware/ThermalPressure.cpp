#include "QuillmereHardware/ThermalPressure.h"

namespace quillmere {

std::optional<ThermalPressure> thermalPressure(std::int64_t raw)
{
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
    if (!json.is_number_integer())
        throw nlohmann::json::type_error::create(302, "thermal pressure must be an integer", &json);
    const auto decoded = thermalPressure(json.get<std::int64_t>());
    if (!decoded)
        throw nlohmann::json::out_of_range::create(401, "thermal pressure must be 0 to 4", &json);
    level = *decoded;
}

} // namespace quillmere
