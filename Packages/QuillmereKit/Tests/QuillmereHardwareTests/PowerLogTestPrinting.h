/*
 * Supplies gtest PrintTo overloads in namespace quillmere, where argument-dependent lookup finds
 * them, so a failed comparison of power log entries, their kinds or sleep blockers prints named
 * fields instead of raw bytes.
 */
#pragma once

#include "QuillmereHardware/PowerLogEntry.h"
#include "QuillmereHardware/SleepBlocker.h"

#include <ostream>

// Readable failure messages for the records of the power log and sleep blockers.
namespace quillmere {

// The switch has no default case, so a compiler warning on unhandled enumerators can catch a new
// kind. The final return covers any value outside the enumerators.
inline const char* kindName(PowerLogEntry::Kind kind)
{
    switch (kind) {
    case PowerLogEntry::Kind::sleep: return "sleep";
    case PowerLogEntry::Kind::wake: return "wake";
    case PowerLogEntry::Kind::darkWake: return "darkWake";
    case PowerLogEntry::Kind::chargeLevel: return "chargeLevel";
    case PowerLogEntry::Kind::boot: return "boot";
    case PowerLogEntry::Kind::displayOff: return "displayOff";
    case PowerLogEntry::Kind::displayOn: return "displayOn";
    case PowerLogEntry::Kind::wakeRequest: return "wakeRequest";
    case PowerLogEntry::Kind::blockerHeld: return "blockerHeld";
    case PowerLogEntry::Kind::blockerReleased: return "blockerReleased";
    }
    return "?";
}

namespace printing {

// Prints " name=" followed by "-" when the value is empty. A QString is quoted and written through
// toStdString(); any other type goes to operator<< directly. The if constexpr keeps that
// operator<< from being compiled for QString.
template <typename T>
void optional(std::ostream* os, const char* name, const std::optional<T>& value)
{
    *os << ' ' << name << '=';
    if (!value)
        *os << "-";
    else if constexpr (std::is_same_v<T, QString>)
        *os << '"' << value->toStdString() << '"';
    else
        *os << *value;
}

} // namespace printing

inline void PrintTo(PowerLogEntry::Kind kind, std::ostream* os)
{
    *os << kindName(kind);
}

inline void PrintTo(const PowerLogEntry& e, std::ostream* os)
{
    *os << "{ts=" << e.ts << ' ' << kindName(e.kind);
    printing::optional(os, "cause", e.cause);
    *os << " detail=\"" << e.detail.toStdString() << '"';
    printing::optional(os, "charge", e.charge);
    printing::optional(os, "onBattery", e.onBattery);
    printing::optional(os, "process", e.process);
    printing::optional(os, "seconds", e.seconds);
    *os << '}';
}

inline void PrintTo(const SleepBlocker& b, std::ostream* os)
{
    *os << "{id=" << b.id << " pid=" << b.pid << " process=\"" << b.process.toStdString() << '"';
    // Only onBehalfOf is optional among a blocker's fields.
    printing::optional(os, "onBehalfOf", b.onBehalfOf);
    *os << " type=" << b.type.toStdString() << " name=\"" << b.name.toStdString() << "\" since=" << b.since << '}';
}

} // namespace quillmere
