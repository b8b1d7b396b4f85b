#include "AdapterFigures.h"

namespace quillmere {
namespace {

std::optional<double> unitsOfThousandths(const std::optional<std::int64_t>& milli)
{
    return milli ? std::optional<double>(double(*milli) / 1000.0) : std::nullopt;
}

std::optional<double> easedWatts(const std::optional<double>& next, const std::optional<double>& previous)
{
    if (!next || !previous)
        return next;
    return (*next - *previous) * 0.5 + *previous;
}

} // namespace

std::optional<AdapterFigures> AdapterFigures::fromReading(const BatteryReading& reading)
{
    if (!reading.isPluggedIn || !reading.power)
        return std::nullopt;
    const PowerSource& power = *reading.power;
    AdapterFigures figures;
    figures.name = power.name;
    if (power.port)
        figures.port = power.port->kind;
    figures.inputWatts = unitsOfThousandths(power.inputMilliwatts);
    figures.inputVolts = unitsOfThousandths(power.inputMV);
    figures.ratedWatts = power.watts;
    figures.macWatts = unitsOfThousandths(reading.systemMilliwatts);
    figures.batteryWatts = unitsOfThousandths(reading.batteryMilliwatts());
    return figures;
}

AdapterFigures AdapterFigures::eased(const std::optional<AdapterFigures>& previous) const
{
    if (!previous)
        return *this;
    AdapterFigures result = *this;
    result.inputWatts = easedWatts(inputWatts, previous->inputWatts);
    result.macWatts = easedWatts(macWatts, previous->macWatts);
    result.batteryWatts = easedWatts(batteryWatts, previous->batteryWatts);
    return result;
}

} // namespace quillmere
