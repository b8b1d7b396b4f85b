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
    return BatteryReport{health->condition, health->maximumCapacityPercent, health->cycleCount};
}

} // namespace quillmere
