#pragma once

#include "QuillmereHardware/SystemStats.h"

#include "QuillmereCore/Coding.h"

#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>

namespace quillmere {

// What the user is doing on the Mac: the open apps and the one in front, the
// time since the last input, and the memory and startup-volume figures.
struct MachineActivity {
    std::optional<SystemStats::Memory> memory;
    std::optional<SystemStats::Storage> storage;
    // Apps of the foreground type in the launch-services list.
    std::optional<std::int64_t> appsOpen;
    // Bundle paths of the foreground apps, in list order.
    QStringList dockApps;
    // Executable path of the frontmost app.
    std::optional<QString> frontPath;
    // Whole seconds since the last input event of any kind.
    std::optional<std::int64_t> idleSeconds;

    friend bool operator==(const MachineActivity&, const MachineActivity&) = default;
};

// Keys are the property names; absent values are left out, "dockApps" is
// always written and required when decoding.
QUILLMERE_CODED_FIELDS(MachineActivity, memory, storage, appsOpen, dockApps, frontPath, idleSeconds)

// Where the machine activity comes from. Never fails.
class MachineActivitySource {
public:
    virtual ~MachineActivitySource() = default;
    virtual MachineActivity read() const = 0;
};

// A machine activity with nothing in it, for programs that do not read one.
class NoMachineActivity final : public MachineActivitySource {
public:
    MachineActivity read() const override { return {}; }
};

} // namespace quillmere
