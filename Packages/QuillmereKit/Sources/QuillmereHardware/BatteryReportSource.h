#pragma once

#include "QuillmereHardware/BatteryReport.h"

namespace quillmere {

// Gives the system's battery report.
class BatteryReportSource {
public:
    virtual ~BatteryReportSource() = default;
    // Throws HardwareError, LaunchError or the JSON reader's error.
    virtual BatteryReport read() const = 0;
};

} // namespace quillmere
