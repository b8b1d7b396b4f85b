/*
 * Turns the kernel's battery health reading into a BatteryReport. It reads the health afresh
 * through PowerSupplyBattery::health on each call and throws when no battery is found.
 */
#include "QuillmereHardware/PowerSupplyBatteryReport.h"

#include "QuillmereHardware/HardwareError.h"

#include "Platform/PowerSupply/PowerSupplyBattery.h"

namespace quillmere {

PowerSupplyBatteryReport::PowerSupplyBatteryReport(SystemRoot root)
    : m_root(std::move(root))
{
}

BatteryReport PowerSupplyBatteryReport::read() const
{
    const auto health = PowerSupplyBattery::health(PowerSupplyClass(m_root));
    if (!health)
        throw HardwareError::noBattery();
    // Empty texts become absent, so a blank maker, model or technology reads as unknown rather
    // than as an empty name.
    const auto named = [](const QString& text) { return text.isEmpty() ? std::nullopt : std::optional(text); };
    return BatteryReport{
        .condition = health->condition,
        .maximumCapacityPercent = health->maximumCapacityPercent,
        .cycleCount = health->cycleCount,
        .maker = named(health->maker),
        .model = named(health->model),
        .technology = named(health->technology),
    };
}

} // namespace quillmere
