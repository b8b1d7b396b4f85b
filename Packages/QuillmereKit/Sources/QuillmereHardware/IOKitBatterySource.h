#pragma once

#include "QuillmereHardware/BatterySource.h"
#include "QuillmereHardware/Registry.h"

namespace quillmere {

// The battery as the I/O registry shows it: the first "AppleSmartBattery"
// service and, while external power is connected, the power-delivery port
// that supplies it. Holds only its registry; any thread may use it.
class IOKitBatterySource : public BatterySource {
public:
    explicit IOKitBatterySource(SystemRoot root);

    // Whether the Mac has an internal battery, worked out afresh each time: a
    // battery service with readable properties whose "BatteryInstalled" is
    // true or missing.
    bool isPresent() const;

    // Throws HardwareError::noBattery without a readable battery service, and
    // otherwise the errors of BatteryReading's constructor.
    BatteryReading read() const override;

private:
    Registry m_registry;
};

} // namespace quillmere
