/*
 * Builds the live facade by choosing one reader per source from the machine's kind. A Mac gets the
 * system profiler report, the pmset power log and the I/O-registry sleep blockers; another machine
 * gets the power-supply report, the journal log and logind. The other sources take the same reader
 * type either way.
 */
#include "QuillmereHardware/Hardware.h"

#include "QuillmereHardware/Command.h"
#include "QuillmereHardware/HIDTemperatureSource.h"
#include "QuillmereHardware/IOKitBatterySource.h"
#include "QuillmereHardware/IOKitSleepBlockers.h"
#include "QuillmereHardware/JournalPowerLog.h"
#include "QuillmereHardware/KernelSystemState.h"
#include "QuillmereHardware/LiveMachineActivity.h"
#include "QuillmereHardware/LogindSleepBlockers.h"
#include "QuillmereHardware/NotifyThermalPressure.h"
#include "QuillmereHardware/PmsetPowerLog.h"
#include "QuillmereHardware/PowerSupplyBatteryReport.h"
#include "QuillmereHardware/ProcessSampler.h"
#include "QuillmereHardware/SystemProfilerBatteryReport.h"

namespace quillmere {

Hardware Hardware::live(const SystemRoot& root, std::shared_ptr<NotificationCenter> notifications)
{
    // One Command built from root serves every reader that runs commands: the Mac's profiler
    // report and either power log.
    const Command command(root);
    return Hardware {
        std::make_shared<IOKitBatterySource>(root),
        root.isMac() ? std::shared_ptr<const BatteryReportSource>(std::make_shared<SystemProfilerBatteryReport>(command))
                     : std::make_shared<PowerSupplyBatteryReport>(root),
        std::make_shared<HIDTemperatureSource>(root),
        std::make_shared<NotifyThermalPressure>(std::move(notifications)),
        std::make_shared<KernelSystemState>(root),
        ProcessSampler::forSystem(root),
        root.isMac() ? std::shared_ptr<PowerLogSource>(std::make_shared<PmsetPowerLog>(command))
                     : std::make_shared<JournalPowerLog>(command),
        root.isMac() ? std::shared_ptr<SleepBlockerSource>(std::make_shared<IOKitSleepBlockers>(root))
                     : std::make_shared<LogindSleepBlockers>(root),
        std::make_shared<LiveMachineActivity>(root),
    };
}

} // namespace quillmere
