#pragma once

#include "QuillmereHardware/BatteryReading.h"
#include "QuillmereHardware/BatteryReport.h"
#include "QuillmereHardware/ChargeLimit.h"
#include "QuillmereHardware/HardwareProfile.h"
#include "QuillmereHardware/MachineActivity.h"
#include "QuillmereHardware/ProcessActivity.h"
#include "QuillmereHardware/ProcessSample.h"
#include "QuillmereHardware/SleepBlocker.h"
#include "QuillmereHardware/SystemState.h"
#include "QuillmereHardware/SystemStats.h"
#include "QuillmereHardware/Temperatures.h"
#include "QuillmereHardware/ThermalPressure.h"

#include <QByteArray>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace quillmere {

struct Hardware;
class SystemRoot;

// One reading of every source of a facade but the power log, with the text of
// each failure met on the way: what every reader returns on this Mac.
struct HardwareSnapshot {
    double date = 0; // when the processes had been sampled
    HardwareProfile profile;
    std::optional<BatteryReading> battery;
    std::optional<BatteryReport> report;
    // The charge cap of this machine's kind: the kernel's thresholds on
    // Linux, the power daemon's preferences on a Mac.
    ChargeLimit chargeLimit;
    Temperatures temperatures;
    std::optional<ThermalPressure> thermalPressure;
    SystemState system;
    std::vector<ProcessSample> processes;
    // None when the list could not be asked for (no login manager).
    std::optional<std::vector<SleepBlocker>> sleepBlockers;
    MachineActivity machine;
    // The disks' and the network's byte counters since the boot, each absent
    // when it cannot be read.
    SystemStats::Totals totals;
    // "battery", "report" or "processes" → the failure's text.
    std::map<std::string, std::string> errors;

    // Reads on past failures; never fails. Keeps the first processLimit
    // processes of the sample. Blocks while the processes are sampled.
    static HardwareSnapshot capture(const Hardware& hardware, std::size_t processLimit, const SystemRoot& root,
                                    const ActivityClock& clock = systemClockSeconds);

    // The document the agent prints: pretty, keys sorted, "/" unescaped,
    // dates as ISO-8601 text.
    QByteArray encoded() const;
};

void to_json(nlohmann::json& json, const HardwareSnapshot& snapshot);
// "battery", "report", "chargeLimit", "thermalPressure", "sleepBlockers" and
// "totals" may be missing (a missing charge limit reads as unavailable); every
// other key is required.
void from_json(const nlohmann::json& json, HardwareSnapshot& snapshot);

} // namespace quillmere
