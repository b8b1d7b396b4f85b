#pragma once

#include "QuillmereHardware/BatteryReading.h"

namespace quillmere {

// Gives one reading of the internal battery.
class BatterySource {
public:
    virtual ~BatterySource() = default;
    // Throws HardwareError (noBattery, invalidReading) or the platform's error.
    virtual BatteryReading read() const = 0;
};

} // namespace quillmere
