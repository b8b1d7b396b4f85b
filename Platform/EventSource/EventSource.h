#pragma once

#include "Platform/SystemRoot/SystemRoot.h"

#include <QDBusConnection>

#include <cstdint>
#include <optional>

namespace quillmere {

// The input-event state of the machine being read.
// - On a Mac root, the time since the last input event is what the HID system
//   keeps as "HIDIdleTime" (nanoseconds) on its registry entry, read from the
//   dump "ioreg/IOHIDSystem.plist" under the system root; it counts any input
//   event in the combined session.
// - On a Linux machine, the login manager ("org.freedesktop.login1" on the
//   system bus) knows only whether every session is idle and since when: the
//   time since the machine went idle is the time since the last input event
//   that it can vouch for. While a session is in use it gives no figure.
class EventSource {
public:
    // The combined session state, and the event type that stands for any input event.
    static constexpr int combinedSessionState = 0;
    static constexpr std::uint32_t anyInputEventType = 0xFFFFFFFF;
    // How long the login manager may take to answer, in milliseconds.
    static constexpr int busTimeout = 2000;

    explicit EventSource(SystemRoot root);
    // Asks the login manager on the given bus rather than the system bus.
    EventSource(SystemRoot root, QDBusConnection bus);

    // Seconds since the last input event; NaN when the machine does not say.
    double secondsSinceLastEventType(int stateID, std::uint32_t eventType) const;

private:
    double registryIdleSeconds() const;
    double loginManagerIdleSeconds() const;

    SystemRoot m_root;
    bool m_isMac;
    // The bus of the login manager; none: the system bus, connected on first use.
    std::optional<QDBusConnection> m_bus;
};

} // namespace quillmere
