#pragma once

#include "QuillmereHardware/ChargeLimitSource.h"

#include "Platform/PowerSupply/PowerSupplyClass.h"

namespace quillmere {

// The charge limit of a Linux machine: the cap the kernel keeps in the
// battery's "charge_control_end_threshold", and the charge below which its
// "charge_control_start_threshold" lets the pack charge again. Reads the files
// afresh each time (see PowerSupplyClass for what it remembers between
// reads); any thread may use it.
class PowerSupplyChargeLimit : public ChargeLimitSource {
public:
    explicit PowerSupplyChargeLimit(SystemRoot root);

    // Unavailable when no battery has the threshold; otherwise available,
    // with the cap when it lies in 1 to 99 (100 is charging to full), and
    // the start when it lies in 1 to 99 below the cap.
    ChargeLimit read() const override;

private:
    PowerSupplyClass m_supplies;
};

} // namespace quillmere
