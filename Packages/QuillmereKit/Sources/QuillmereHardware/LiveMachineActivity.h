#pragma once

#include "QuillmereHardware/Command.h"
#include "QuillmereHardware/MachineActivity.h"
#include "QuillmereHardware/Sysctl.h"

#include "Platform/EventSource/EventSource.h"
#include "Platform/HostStatistics/HostStatistics.h"

#include <memory>

namespace quillmere {

// A fresh reading of the machine activity: the open and front apps from the
// launch-services tool "/usr/bin/lsappinfo", the idle time from the input
// event state, memory and storage from the statistics reader's operations.
// A Linux machine has no launch services, and no desktop-neutral account of
// which apps are open or in front that could stand in: there the app figures
// stay absent and empty. Stateless and blocking (up to three tool runs of at
// most 5 seconds each); any thread may read.
class LiveMachineActivity final : public MachineActivitySource {
public:
    static constexpr const char* toolPath = "/usr/bin/lsappinfo";
    static constexpr double toolTimeout = 5;

    explicit LiveMachineActivity(SystemRoot root);
    LiveMachineActivity(SystemRoot root, std::shared_ptr<const HostStatistics> host);
    LiveMachineActivity(SystemRoot root, std::shared_ptr<const HostStatistics> host, EventSource events);

    // Never fails: a tool that cannot run leaves the app figures absent and
    // empty, while memory, storage and idle time are still read.
    MachineActivity read() const override;

private:
    // The tool's output for arguments, as UTF-8; none when it cannot run or fails.
    std::optional<QString> text(const QStringList& arguments) const;

    Command m_command;
    bool m_isMac;
    Sysctl m_sysctl;
    EventSource m_events;
    std::shared_ptr<const HostStatistics> m_host;
};

} // namespace quillmere
