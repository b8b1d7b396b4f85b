/*
 * Builds the adapter tile's figures from either the agent's snapshot or a live battery reading,
 * turning thousandths into units with fromThousandths. It also derives the input current and eases
 * the watt figures against the set shown before. fromSnapshot and fromReading differ only in which
 * fields they read; both yield nothing off the adapter.
 */
#include "AdapterFigures.h"

#include "MilliUnits.h"

#include <cmath>

namespace quillmere {
namespace {

// Gives the midpoint when both sides are present; for example, previous 20 and next 30 give 25.
// Otherwise it returns next as it is, which may itself be absent.
std::optional<double> easedHalfway(const std::optional<double>& previous, const std::optional<double>& next)
{
    if (!previous || !next)
        return next;
    return (*next - *previous) * 0.5 + *previous;
}

} // namespace

std::optional<AdapterFigures> AdapterFigures::fromSnapshot(const CurrentReading& reading)
{
    // Unplugged, or plugged with no charger record, gives no figures at all.
    if (!reading.plugged || !reading.source)
        return std::nullopt;
    const CurrentReading::Charger& charger = *reading.source;
    return AdapterFigures {charger.name,
                           charger.port,
                           fromThousandths(charger.inputMW),
                           fromThousandths(charger.inputMV),
                           charger.watts,
                           fromThousandths(reading.systemMW),
                           fromThousandths(reading.batteryMW)};
}

std::optional<AdapterFigures> AdapterFigures::fromReading(const BatteryReading& reading)
{
    if (!reading.isPluggedIn || !reading.power)
        return std::nullopt;
    const PowerSource& power = *reading.power;
    // The port is the port record's kind, absent when the reading has no port.
    return AdapterFigures {power.name,
                           power.port ? power.port->kind : std::nullopt,
                           fromThousandths(power.inputMilliwatts),
                           fromThousandths(power.inputMV),
                           power.watts,
                           fromThousandths(reading.systemMilliwatts),
                           fromThousandths(reading.batteryMilliwatts())};
}

std::optional<std::int64_t> AdapterFigures::milliamps() const
{
    // Written as !(volts > 0) so a NaN voltage is refused along with zero and negatives.
    if (!inputWatts || !inputVolts || !(*inputVolts > 0))
        return std::nullopt;
    // For example, 27.4 W over 20 V gives 1.37 A, which rounds to 1370 mA; std::round takes halves
    // away from zero.
    const double current = std::round(*inputWatts / *inputVolts * 1000.0);
    // Beyond what an integer holds (a voltage of a few microvolts) there is no current to tell.
    if (!std::isfinite(current) || std::abs(current) >= 9.2e18)
        return std::nullopt;
    return std::int64_t(current);
}

AdapterFigures AdapterFigures::eased(const std::optional<AdapterFigures>& previous) const
{
    if (!previous)
        return *this;
    // Name, port, voltage and rating come from the new figures unchanged; only the three watt
    // figures are eased.
    return AdapterFigures {name,
                           port,
                           easedHalfway(previous->inputWatts, inputWatts),
                           inputVolts,
                           ratedWatts,
                           easedHalfway(previous->macWatts, macWatts),
                           easedHalfway(previous->batteryWatts, batteryWatts)};
}

} // namespace quillmere
