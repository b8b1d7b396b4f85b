#pragma once

#include "Platform/SystemRoot/SystemRoot.h"

#include <QVariant>

#include <optional>

namespace quillmere {

// The power sources of the Mac being read, as the power-source interface
// describes them, from the dump "pmset/powersources.plist" under the system
// root. The dump is a property list (XML or binary) whose top level is the
// list of sources in the interface's order, each source given by its
// description dictionary with the interface's own keys, for example
//     <dict>
//       <key>Type</key>               <string>InternalBattery</string>
//       <key>Power Source State</key> <string>Battery Power</string>
//       <key>Current Capacity</key>   <integer>64</integer>
//       <key>Max Capacity</key>       <integer>100</integer>
//     </dict>
// Reads afresh on every call and holds only its root; any thread may use it.
class PowerSources {
public:
    explicit PowerSources(SystemRoot root);

    // The snapshot's list of sources: none when there is no snapshot, that
    // is when the dump is missing or no property list. Otherwise the value as
    // stored (a list of dictionaries on a sound system; the caller checks the
    // shape of the list and of each description).
    std::optional<QVariant> copyPowerSourcesList() const;

private:
    SystemRoot m_root;
};

} // namespace quillmere
