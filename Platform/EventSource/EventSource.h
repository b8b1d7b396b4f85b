#pragma once

#include "Platform/LoginManager/LoginManager.h"
#include "Platform/SystemRoot/SystemRoot.h"

#include <cstdint>
#include <optional>

namespace quillmere {

// The input-event state of the machine being read.
// - On a Mac root, the time since the last input event is what the HID system
//   keeps as "HIDIdleTime" (nanoseconds) on its registry entry, read from the
//   dump "ioreg/IOHIDSystem.plist" under the system root; it counts any input
//   event in the combined session.
// - On a Linux machine, the login manager (Platform/LoginManager) knows only
//   whether every session is idle and since when: the
//   time since the machine went idle is the time since the last input event
//   that it can vouch for. While a session is in use it gives no figure.
class EventSource {
public:
    // The combined session state, and the event type that stands for any input event.
    static constexpr int combinedSessionState = 0;
    static constexpr std::uint32_t anyInputEventType = 0xFFFFFFFF;
    // On a Linux machine, asks the given login manager (by default the one on
    // the system bus).
    explicit EventSource(SystemRoot root, std::optional<LoginManager> manager = std::nullopt);

    // Seconds since the last input event, below 2^63 nanoseconds; NaN when the
    // machine does not say or gives a figure outside that range.
    double secondsSinceLastEventType(int stateID, std::uint32_t eventType) const;

private:
    double registryIdleSeconds() const;
    double loginManagerIdleSeconds() const;

    SystemRoot m_root;
    bool m_isMac;
    // The login manager; none: the system bus's, connected on first use.
    std::optional<LoginManager> m_manager;
};

} // namespace quillmere
