#pragma once

#include "Platform/SystemRoot/SystemRoot.h"

#include <QVariant>

#include <map>
#include <optional>

namespace quillmere {

// The power-management assertions held right now on the machine being read,
// from the dump "pmset/assertions.plist" under the system root. The dump is a
// property list (XML or binary) whose top level is a dictionary shaped as the
// assertions-by-process call returns it: each key is a process identifier in
// decimal, each value the list of assertion dictionaries that process holds,
// with the call's own keys, for example
//     <key>176</key>
//     <array>
//       <dict>
//         <key>AssertType</key>      <string>PreventUserIdleSystemSleep</string>
//         <key>AssertName</key>      <string>com.apple.audio.context.preventuseridlesleep</string>
//         <key>AssertStartWhen</key> <date>2026-12-15T12:52:10Z</date>
//         <key>GlobalUniqueID</key>  <integer>4294971393</integer>
//         <key>AssertionId</key>     <integer>4097</integer>
//         <key>Process Name</key>    <string>coreaudiod</string>
//         <key>AssertionOnBehalfOfPID</key> <integer>2210</integer>
//       </dict>
//     </array>
class PowerAssertions {
public:
    // The assertions by process as the call's dictionary hands them over: keyed
    // by process identifier, each value left as stored (a list of dictionaries
    // on a sound system; the caller checks the shape).
    using ByProcess = std::map<qint64, QVariant>;

    explicit PowerAssertions(SystemRoot root);

    // As the assertions-by-process copy: none when the call fails, that is when
    // the dump is missing or no property list, its top level is no dictionary,
    // or one of its keys is not a process identifier.
    std::optional<ByProcess> copyAssertionsByProcess() const;

private:
    SystemRoot m_root;
};

} // namespace quillmere
