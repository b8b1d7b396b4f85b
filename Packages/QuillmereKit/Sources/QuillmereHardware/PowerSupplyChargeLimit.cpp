#include "QuillmereHardware/PowerSupplyChargeLimit.h"

#include "Platform/PowerSupply/PowerSupplyBattery.h"

namespace quillmere {

PowerSupplyChargeLimit::PowerSupplyChargeLimit(SystemRoot root)
    : m_supplies(std::move(root))
{
}

ChargeLimit PowerSupplyChargeLimit::read() const
{
    const PowerSupplyClass& supplies = m_supplies;
    const auto percentOf = [](std::optional<std::int64_t> threshold) {
        return threshold && *threshold >= 1 && *threshold <= 99 ? threshold : std::nullopt;
    };
    const auto threshold = PowerSupplyBattery::chargeStopThreshold(supplies);
    if (!threshold)
        return ChargeLimit::unavailable;
    ChargeLimit limit {true, percentOf(threshold)};
    // Without a cap there is nothing to charge up to again; a start at or
    // above the cap (the kernel takes either order of writes) holds nothing.
    const auto start = percentOf(PowerSupplyBattery::chargeStartThreshold(supplies));
    if (limit.percent && start && *start < *limit.percent)
        limit.startPercent = start;
    return limit;
}

} // namespace quillmere
