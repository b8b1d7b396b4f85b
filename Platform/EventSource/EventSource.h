#pragma once

#include "Platform/SystemRoot/SystemRoot.h"

#include <cstdint>

namespace quillmere {

// The input-event state of the machine being read. The time since the last
// input event is what the HID system keeps as "HIDIdleTime" (nanoseconds) on
// its registry entry, read from the dump "ioreg/IOHIDSystem.plist" under the
// system root; it counts any input event in the combined session.
class EventSource {
public:
    // The combined session state, and the event type that stands for any input event.
    static constexpr int combinedSessionState = 0;
    static constexpr std::uint32_t anyInputEventType = 0xFFFFFFFF;

    explicit EventSource(SystemRoot root);

    // Seconds since the last input event, below 2^63 nanoseconds; NaN when the
    // machine does not say or gives a figure outside that range.
    double secondsSinceLastEventType(int stateID, std::uint32_t eventType) const;

private:
    SystemRoot m_root;
};

} // namespace quillmere
