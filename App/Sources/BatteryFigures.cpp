#include "BatteryFigures.h"

#include "MilliUnits.h"

namespace quillmere {

BatteryFigures::BatteryFigures(const CurrentReading& reading)
    : nominalMAh(reading.nominalMAh ? reading.nominalMAh : reading.fullMAh)
    , designMAh(reading.designMAh)
    , cycles(reading.cycles)
    , designCycles(reading.designCycles)
    , volts(fromThousandths(reading.voltageMV))
    , milliamps(reading.amperageMA)
    , celsius(reading.temps.battery)
{
}

BatteryFigures BatteryFigures::updated(const BatteryReading& reading) const
{
    BatteryFigures result = *this;
    result.volts = fromThousandths(reading.voltageMV);
    result.milliamps = reading.amperageMA;
    if (reading.temperature)
        result.celsius = reading.temperature;
    result.minutesToFull = reading.minutesToFull;
    return result;
}

} // namespace quillmere
