#include "QuillmereHardware/PowerSupplyChargeLimit.h"

#include "Platform/PowerSupply/PowerSupplyBattery.h"

namespace quillmere {

PowerSupplyChargeLimit::PowerSupplyChargeLimit(SystemRoot root)
    : m_root(std::move(root))
{
}

ChargeLimit PowerSupplyChargeLimit::read() const
{
    const auto threshold = PowerSupplyBattery::chargeStopThreshold(PowerSupplyClass(m_root));
    if (!threshold)
        return ChargeLimit::unavailable;
    if (*threshold < 1 || *threshold > 99)
        return ChargeLimit{true, std::nullopt};
    return ChargeLimit{true, threshold};
}

} // namespace quillmere
