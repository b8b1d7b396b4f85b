/*
 * Builds the battery tile's figures from the agent's snapshot, then lays each live reading over
 * them while keeping the snapshot's capacities and cycles.
 */
#include "BatteryFigures.h"

#include "MilliUnits.h"

namespace quillmere {

BatteryFigures BatteryFigures::fromSnapshot(const CurrentReading& reading)
{
    BatteryFigures figures;
    // A nominal capacity the reading lacks falls back to the full-charge capacity.
    figures.nominalMAh = reading.nominalMAh ? reading.nominalMAh : reading.fullMAh;
    figures.designMAh = reading.designMAh;
    figures.cycles = reading.cycles;
    figures.designCycles = reading.designCycles;
    // The reading gives millivolts; the tile shows volts.
    figures.volts = fromThousandths(reading.voltageMV);
    figures.milliamps = reading.amperageMA;
    figures.celsius = reading.temps.battery;
    return figures;
}

BatteryFigures BatteryFigures::updated(const BatteryReading& reading) const
{
    BatteryFigures result = *this;
    result.volts = fromThousandths(reading.voltageMV);
    result.milliamps = reading.amperageMA;
    // A live reading without a temperature keeps the previous one, whereas the time to full always
    // follows the live reading, even when it is absent.
    if (reading.temperature)
        result.celsius = reading.temperature;
    result.minutesToFull = reading.minutesToFull;
    return result;
}

} // namespace quillmere
