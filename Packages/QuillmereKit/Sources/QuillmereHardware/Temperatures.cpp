#include "QuillmereHardware/Temperatures.h"

#include "QuillmereHardware/DecimalRounding.h"
#include "QuillmereCore/Coding.h"

#include <algorithm>
#include <numeric>

namespace quillmere {

// Each kind names a Mac's sensors first, then a Linux machine's, which are
// its hardware-monitoring chip's name and the channel's label: a battery's
// sensor is named after the battery ("BAT0 temp"); the processor's package or
// die sensors ("coretemp Package id 0", "k10temp Tdie", which a processor
// only shows when its control temperature is offset) come before its per-core
// and control ones ("coretemp Core 0", "k10temp Tctl", "k10temp Tccd1");
// drives are "nvme" and "drivetemp".
const QStringList Temperatures::SensorNames::battery {QStringLiteral("gas gauge battery"), QStringLiteral("BAT"),
                                                      QStringLiteral("battery")};
const std::vector<QStringList> Temperatures::SensorNames::chip {
    {QStringLiteral("PMU tdie"), QStringLiteral("PMU2 tdie"), QStringLiteral("coretemp Package id"),
     QStringLiteral("k10temp Tdie"), QStringLiteral("zenpower Tdie"), QStringLiteral("cpu_thermal"),
     QStringLiteral("soc_thermal")},
    {QStringLiteral("pACC MTR Temp"), QStringLiteral("eACC MTR Temp"), QStringLiteral("SOC MTR Temp"),
     QStringLiteral("coretemp Core"), QStringLiteral("k10temp Tctl"), QStringLiteral("k10temp Tccd"),
     QStringLiteral("zenpower Tctl"), QStringLiteral("zenpower Tccd")},
};
const QStringList Temperatures::SensorNames::ssd {QStringLiteral("NAND"), QStringLiteral("nvme"),
                                                  QStringLiteral("drivetemp")};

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
    Coding::putIfPresent(json, "battery", temperatures.battery);
    Coding::putIfPresent(json, "chip", temperatures.chip);
    Coding::putIfPresent(json, "ssd", temperatures.ssd);
}

void from_json(const nlohmann::json& json, Temperatures& temperatures)
{
    temperatures.battery = Coding::optional<double>(json, "battery");
    temperatures.chip = Coding::optional<double>(json, "chip");
    temperatures.ssd = Coding::optional<double>(json, "ssd");
}

} // namespace quillmere
