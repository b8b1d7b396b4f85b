#include "QuillmereHardware/Temperatures.h"

#include "QuillmereHardware/DecimalRounding.h"
#include "QuillmereHardware/HardwareJson.h"

#include <algorithm>
#include <numeric>

namespace quillmere {

const QStringList Temperatures::SensorNames::battery {QStringLiteral("gas gauge battery")};
const std::vector<QStringList> Temperatures::SensorNames::chip {
    {QStringLiteral("PMU tdie"), QStringLiteral("PMU2 tdie")},
    {QStringLiteral("pACC MTR Temp"), QStringLiteral("eACC MTR Temp"), QStringLiteral("SOC MTR Temp")},
};
const QStringList Temperatures::SensorNames::ssd {QStringLiteral("NAND")};

bool Temperatures::SensorNames::matches(const QString& sensor, const QStringList& prefixes)
{
    return std::any_of(prefixes.cbegin(), prefixes.cend(),
                       [&](const QString& prefix) { return sensor.startsWith(prefix, Qt::CaseSensitive); });
}

bool Temperatures::isPlausible(double celsius)
{
    // Written so that a value that is no number fails too.
    return celsius >= 0 && celsius < 130;
}

Temperatures Temperatures::fromSensors(const std::vector<SensorReading>& sensors)
{
    std::vector<double> battery;
    std::vector<double> ssd;
    for (const SensorReading& sensor : sensors) {
        if (!isPlausible(sensor.celsius))
            continue;
        if (SensorNames::matches(sensor.name, SensorNames::battery))
            battery.push_back(sensor.celsius);
        if (SensorNames::matches(sensor.name, SensorNames::ssd))
            ssd.push_back(sensor.celsius);
    }

    Temperatures result;
    if (!battery.empty())
        result.battery = roundedTo(std::accumulate(battery.cbegin(), battery.cend(), 0.0) / battery.size(), 10);
    if (!ssd.empty())
        result.ssd = roundedTo(*std::max_element(ssd.cbegin(), ssd.cend()), 10);
    for (const QStringList& group : SensorNames::chip) {
        std::optional<double> hottest;
        for (const SensorReading& sensor : sensors) {
            if (isPlausible(sensor.celsius) && SensorNames::matches(sensor.name, group))
                hottest = std::max(hottest.value_or(sensor.celsius), sensor.celsius);
        }
        if (hottest) {
            result.chip = roundedTo(*hottest, 10);
            break;
        }
    }
    return result;
}

void to_json(nlohmann::json& json, const Temperatures& temperatures)
{
    json = nlohmann::json::object();
    HardwareJson::putIfPresent(json, "battery", temperatures.battery);
    HardwareJson::putIfPresent(json, "chip", temperatures.chip);
    HardwareJson::putIfPresent(json, "ssd", temperatures.ssd);
}

void from_json(const nlohmann::json& json, Temperatures& temperatures)
{
    temperatures.battery = HardwareJson::optional<double>(json, "battery");
    temperatures.chip = HardwareJson::optional<double>(json, "chip");
    temperatures.ssd = HardwareJson::optional<double>(json, "ssd");
}

} // namespace quillmere
