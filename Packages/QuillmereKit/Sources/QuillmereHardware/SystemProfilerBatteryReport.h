#pragma once

#include "QuillmereHardware/BatteryReportSource.h"
#include "QuillmereHardware/Command.h"

#include <QByteArray>

namespace quillmere {

// The battery report of "/usr/sbin/system_profiler SPPowerDataType -json".
// Holds only its command runner; any thread may use it. read() blocks while
// the tool runs, up to its time-out.
class SystemProfilerBatteryReport : public BatteryReportSource {
public:
    static constexpr double timeout = 30;

    explicit SystemProfilerBatteryReport(Command command);

    // Runs the tool and parses its output. Throws what Command::run throws
    // (LaunchError, HardwareError::commandFailed) and what parse() throws.
    BatteryReport read() const override;

    // The report in the tool's JSON output: the "spbattery_information"
    // section of "SPPowerDataType", its "sppower_battery_health_info".
    // Throws nlohmann::json::parse_error for malformed JSON,
    // HardwareError::noBattery without a battery section and
    // HardwareError::invalidReading "no battery condition" without a condition.
    // The capacity may be a number or a text such as "87%" or "87 %"; the
    // cycle count only a number. What cannot be read is absent.
    static BatteryReport parse(const QByteArray& output);

private:
    Command m_command;
};

} // namespace quillmere
