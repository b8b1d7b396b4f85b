#pragma once

#include "QuillmereHardware/BatteryReportSource.h"

#include "Platform/SystemRoot/SystemRoot.h"

namespace quillmere {

// The battery report of a Linux machine, from the kernel's power supplies:
// the full charge against the design capacity, the cycle count when the
// battery counts them, the condition from the kernel's health word when it
// has one (else empty). Reads the files afresh each time; holds only its
// root, so any thread may use it.
class PowerSupplyBatteryReport : public BatteryReportSource {
public:
    explicit PowerSupplyBatteryReport(SystemRoot root);

    // Throws HardwareError::noBattery without a battery pack present.
    BatteryReport read() const override;

private:
    SystemRoot m_root;
};

} // namespace quillmere
