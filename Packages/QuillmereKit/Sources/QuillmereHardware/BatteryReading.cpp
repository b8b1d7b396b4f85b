#include "QuillmereHardware/BatteryReading.h"

#include "QuillmereHardware/HardwareError.h"
#include "QuillmereCore/Coding.h"

#include <cmath>

namespace quillmere {
namespace {

// Rounded to the nearest integer, halves away from zero; none when the result
// would not fit (registry figures are not checked for sense, and a glitched
// one must not turn into undefined arithmetic).
std::optional<std::int64_t> rounded(double value)
{
    const double whole = std::round(value);
    // 2^63 is exact as a double; the range kept is symmetric so that negating
    // a result can never overflow.
    constexpr double limit = 9223372036854775808.0;
    if (!(whole > -limit && whole < limit))
        return std::nullopt;
    return static_cast<std::int64_t>(whole);
}

std::optional<std::int64_t> firstOf(const std::optional<std::int64_t>& preferred,
                                    const std::optional<std::int64_t>& fallback)
{
    return preferred ? preferred : fallback;
}

// The power drawn by the whole system, mW. The telemetry's load is taken as
// it is, unless the battery charges and the load plus the charging power
// exceeds what comes in by more than a tenth: then the telemetry is behind,
// and the draw is what comes in minus what goes into the battery.
std::optional<std::int64_t> systemLoad(const PropertyDictionary& telemetry,
                                       const std::optional<std::int64_t>& batteryMilliwatts)
{
    const auto load = telemetry.integer(QStringLiteral("SystemLoad"));
    if (load && *load > 0) {
        const auto input = telemetry.integer(QStringLiteral("SystemPowerIn"));
        if (input && *input > 0 && batteryMilliwatts && *batteryMilliwatts > 0) {
            // In 128 bits: registry figures are not bounded, their sums are.
            const __int128 supplied = static_cast<__int128>(*input) + *input / 10;
            const __int128 demanded = static_cast<__int128>(*load) + *batteryMilliwatts;
            if (supplied < demanded) {
                const std::int64_t left = *input - *batteryMilliwatts;
                return left > 0 ? std::optional<std::int64_t>(left) : std::nullopt;
            }
        }
        return load;
    }
    if (batteryMilliwatts && *batteryMilliwatts < 0)
        return -*batteryMilliwatts;
    return std::nullopt;
}

} // namespace

BatteryReading::BatteryReading(const PropertyDictionary& registry, std::optional<PowerSource::Port> port)
{
    if (registry.values().contains(QStringLiteral("BatteryInstalled"))
        && !registry.boolean(QStringLiteral("BatteryInstalled")))
        throw HardwareError::noBattery();

    const PropertyDictionary battery = registry.dictionary(QStringLiteral("BatteryData"));
    const PropertyDictionary telemetry = registry.dictionary(QStringLiteral("PowerTelemetryData"));
    const PropertyDictionary charger = registry.dictionary(QStringLiteral("ChargerData"));

    const auto current = registry.integer(QStringLiteral("CurrentCapacity"));
    if (!current)
        throw HardwareError::invalidReading(QStringLiteral("no CurrentCapacity"));

    // Older batteries give their charge in mAh against a maximum in mAh;
    // newer ones give percent against a maximum of 100. The quotient is
    // smaller than the charge itself, so it always fits.
    const auto maximum = registry.integer(QStringLiteral("MaxCapacity"));
    if (maximum && *maximum > 100)
        chargePercent = std::min<std::int64_t>(*rounded(static_cast<double>(*current) * 100.0 / *maximum), 100);
    else
        chargePercent = *current;
    cycleCount = registry.integer(QStringLiteral("CycleCount"));

    isPluggedIn = registry.boolean(QStringLiteral("ExternalConnected"));
    isCharging = registry.boolean(QStringLiteral("IsCharging"));
    isFullyCharged = registry.boolean(QStringLiteral("FullyCharged"));

    designCycleCount = registry.integer(QStringLiteral("DesignCycleCount9C"));
    remainingMAh = firstOf(battery.integer(QStringLiteral("RemainingCapacity")),
                           registry.integer(QStringLiteral("AppleRawCurrentCapacity")));
    fullChargeMAh = firstOf(battery.integer(QStringLiteral("FullChargeCapacity")),
                            registry.integer(QStringLiteral("AppleRawMaxCapacity")));
    nominalMAh = firstOf(battery.integer(QStringLiteral("NominalChargeCapacity")),
                         registry.integer(QStringLiteral("NominalChargeCapacity")));
    designMAh = firstOf(battery.integer(QStringLiteral("DesignCapacity")),
                        registry.integer(QStringLiteral("DesignCapacity")));
    voltageMV = registry.integer(QStringLiteral("Voltage"));
    amperageMA = registry.integer(QStringLiteral("Amperage"));
    notChargingReason = charger.integer(QStringLiteral("NotChargingReason"));
    thermallyLimitedSeconds = charger.integer(QStringLiteral("TimeChargingThermallyLimited"));
    // 65535 is the battery's "unknown"; 0 means no estimate.
    const auto toFull = registry.integer(QStringLiteral("AvgTimeToFull"));
    if (isCharging && toFull && *toFull >= 1 && *toFull <= 65534)
        minutesToFull = toFull;
    // The registry gives hundredths of a degree.
    if (const auto hundredths = registry.integer(QStringLiteral("Temperature")))
        temperature = static_cast<double>(*hundredths) / 100.0;

    if (isPluggedIn)
        power = PowerSource(registry.dictionary(QStringLiteral("AdapterDetails")), telemetry, std::move(port));
    systemMilliwatts = systemLoad(telemetry, batteryMilliwatts());

    if (chargePercent < 0 || chargePercent > 100 || cycleCount.value_or(0) < 0)
        throw HardwareError::invalidReading(
            QStringLiteral("charge ") + QString::number(chargePercent) + QStringLiteral(" %, ")
            + (cycleCount ? QString::number(*cycleCount) : QStringLiteral("unknown")) + QStringLiteral(" cycles"));
}

std::optional<std::int64_t> BatteryReading::batteryMilliwatts() const
{
    if (!voltageMV || !amperageMA)
        return std::nullopt;
    return rounded(static_cast<double>(*voltageMV) * static_cast<double>(*amperageMA) / 1000.0);
}

std::optional<std::int64_t> BatteryReading::healthPercent() const
{
    const auto capacity = firstOf(nominalMAh, fullChargeMAh);
    if (!capacity || !designMAh || *designMAh <= 0)
        return std::nullopt;
    const auto health = rounded(static_cast<double>(*capacity) * 100.0 / static_cast<double>(*designMAh));
    if (!health)
        return std::nullopt;
    return std::min<std::int64_t>(*health, 100);
}

void to_json(nlohmann::ordered_json& json, const BatteryReading& reading)
{
    using namespace Coding;
    json = nlohmann::ordered_json::object();
    json["chargePercent"] = reading.chargePercent;
    json["isCharging"] = reading.isCharging;
    json["isFullyCharged"] = reading.isFullyCharged;
    json["isPluggedIn"] = reading.isPluggedIn;
    putIfPresent(json, "cycleCount", reading.cycleCount);
    putIfPresent(json, "designCycleCount", reading.designCycleCount);
    putIfPresent(json, "remainingMAh", reading.remainingMAh);
    putIfPresent(json, "fullChargeMAh", reading.fullChargeMAh);
    putIfPresent(json, "nominalMAh", reading.nominalMAh);
    putIfPresent(json, "designMAh", reading.designMAh);
    putIfPresent(json, "voltageMV", reading.voltageMV);
    putIfPresent(json, "amperageMA", reading.amperageMA);
    putIfPresent(json, "systemMilliwatts", reading.systemMilliwatts);
    putIfPresent(json, "notChargingReason", reading.notChargingReason);
    putIfPresent(json, "thermallyLimitedSeconds", reading.thermallyLimitedSeconds);
    putIfPresent(json, "minutesToFull", reading.minutesToFull);
    putIfPresent(json, "temperature", reading.temperature);
    putIfPresent(json, "power", reading.power);
    putIfPresent(json, "batteryMilliwatts", reading.batteryMilliwatts());
    putIfPresent(json, "healthPercent", reading.healthPercent());
}

void from_json(const nlohmann::ordered_json& json, BatteryReading& reading)
{
    using namespace Coding;
    reading.chargePercent = required<std::int64_t>(json, "chargePercent");
    reading.isCharging = required<bool>(json, "isCharging");
    reading.isFullyCharged = required<bool>(json, "isFullyCharged");
    reading.isPluggedIn = required<bool>(json, "isPluggedIn");
    reading.cycleCount = optional<std::int64_t>(json, "cycleCount");
    reading.designCycleCount = optional<std::int64_t>(json, "designCycleCount");
    reading.remainingMAh = optional<std::int64_t>(json, "remainingMAh");
    reading.fullChargeMAh = optional<std::int64_t>(json, "fullChargeMAh");
    reading.nominalMAh = optional<std::int64_t>(json, "nominalMAh");
    reading.designMAh = optional<std::int64_t>(json, "designMAh");
    reading.voltageMV = optional<std::int64_t>(json, "voltageMV");
    reading.amperageMA = optional<std::int64_t>(json, "amperageMA");
    reading.systemMilliwatts = optional<std::int64_t>(json, "systemMilliwatts");
    reading.notChargingReason = optional<std::int64_t>(json, "notChargingReason");
    reading.thermallyLimitedSeconds = optional<std::int64_t>(json, "thermallyLimitedSeconds");
    reading.minutesToFull = optional<std::int64_t>(json, "minutesToFull");
    reading.temperature = optional<double>(json, "temperature");
    reading.power = optional<PowerSource>(json, "power");
}

} // namespace quillmere
