#pragma once

#include "QuillmereHardware/Command.h"
#include "QuillmereHardware/PowerLogSource.h"

namespace quillmere {

// The power-management log as "/usr/bin/pmset -g log" prints it. Holds only
// its command runner; any thread may read.
class PmsetPowerLog : public PowerLogSource {
public:
    explicit PmsetPowerLog(Command command);

    // Runs the tool (up to 60 seconds) and parses what it printed. Throws the
    // runner's errors unchanged (LaunchError, HardwareError::commandFailed);
    // never fails on the content of the log.
    std::vector<PowerLogEntry> read() override;

private:
    Command m_command;
};

} // namespace quillmere
