#pragma once

#include "QuillmereHardware/BatteryReportSource.h"
#include "QuillmereHardware/BatterySource.h"
#include "QuillmereHardware/MachineActivity.h"
#include "QuillmereHardware/PowerLogSource.h"
#include "QuillmereHardware/ProcessActivitySource.h"
#include "QuillmereHardware/SleepBlockerSource.h"
#include "QuillmereHardware/SystemState.h"
#include "QuillmereHardware/Temperatures.h"
#include "QuillmereHardware/ThermalPressure.h"

#include <memory>

namespace quillmere {

class NotificationCenter;
class SystemRoot;

// Every reading source of the Mac in one value. A copy shares its readers;
// replacing one source in a copy (the recorder's process sampler, a test's
// fake) leaves the original as it was. The facade adds nothing of its own: no
// caching, no retries, no catching.
struct Hardware {
    std::shared_ptr<const BatterySource> battery;
    std::shared_ptr<const BatteryReportSource> batteryReport;
    std::shared_ptr<const TemperatureSource> temperatures;
    std::shared_ptr<const ThermalPressureSource> thermalPressure;
    std::shared_ptr<const SystemStateSource> system;
    std::shared_ptr<ProcessActivitySource> processes;
    std::shared_ptr<PowerLogSource> powerLog;
    std::shared_ptr<SleepBlockerSource> sleepBlockers;
    std::shared_ptr<const MachineActivitySource> machine;

    // The real readers of the Mac under root. Reads nothing; only the
    // temperature reader is created afresh (a new one for every call).
    static Hardware live(const SystemRoot& root, std::shared_ptr<NotificationCenter> notifications);
};

} // namespace quillmere
