#include "BatteryFigures.h"

namespace quillmere {
namespace {

std::optional<double> voltsOfMillivolts(const std::optional<std::int64_t>& millivolts)
{
    return millivolts ? std::optional<double>(double(*millivolts) / 1000.0) : std::nullopt;
}

} // namespace

BatteryFigures BatteryFigures::fromSnapshot(const CurrentReading& reading)
{
    BatteryFigures figures;
    figures.nominalMAh = reading.nominalMAh ? reading.nominalMAh : reading.fullMAh;
    figures.designMAh = reading.designMAh;
    figures.cycles = reading.cycles;
    figures.designCycles = reading.designCycles;
    figures.volts = voltsOfMillivolts(reading.voltageMV);
    figures.milliamps = reading.amperageMA;
    figures.celsius = reading.temps.battery;
    return figures;
}

BatteryFigures BatteryFigures::updated(const BatteryReading& reading) const
{
    BatteryFigures figures = *this;
    figures.volts = voltsOfMillivolts(reading.voltageMV);
    figures.milliamps = reading.amperageMA;
    if (reading.temperature)
        figures.celsius = reading.temperature;
    figures.minutesToFull = reading.minutesToFull;
    return figures;
}

} // namespace quillmere
