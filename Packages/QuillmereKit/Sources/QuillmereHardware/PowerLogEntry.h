#pragma once

#include <QString>

#include <cstdint>
#include <optional>

namespace quillmere {

// One event of the power-management log.
struct PowerLogEntry {
    // What the line records. Lives only in memory: whoever stores entries
    // maps the kinds to words of its own.
    enum class Kind {
        sleep,           // a "Sleep" line
        wake,            // a "Wake" line
        darkWake,        // a "DarkWake" line
        chargeLevel,     // an "Assertions" summary of the power source and charge
        boot,            // a "Start" line
        displayOff,      // "Display is turned off"
        displayOn,       // "Display is turned on"
        wakeRequest,     // the wake the system will serve next, of a "Wake Requests" line
        blockerHeld,     // an assertion still held that keeps the Mac awake
        blockerReleased, // such an assertion let go
    };

    PowerLogEntry() = default;
    // Memberwise, in field order; what is not given is absent (detail empty).
    PowerLogEntry(std::int64_t ts, Kind kind, std::optional<QString> cause = std::nullopt, QString detail = {},
                  std::optional<std::int64_t> charge = std::nullopt, std::optional<bool> onBattery = std::nullopt,
                  std::optional<QString> process = std::nullopt, std::optional<std::int64_t> seconds = std::nullopt)
        : ts(ts), kind(kind), cause(std::move(cause)), detail(std::move(detail)), charge(charge),
          onBattery(onBattery), process(std::move(process)), seconds(seconds)
    {
    }

    // Time of the line, seconds since 1970 (UTC).
    std::int64_t ts = 0;
    Kind kind = Kind::boot;
    // The cause word of a sleep or wake; the type of a wake request or assertion.
    std::optional<QString> cause;
    // The line's detail (sleep or wake reason, request info, assertion name), at
    // most 200 characters; empty when the kind has none.
    QString detail;
    // Battery charge in percent given on the line.
    std::optional<std::int64_t> charge;
    // Whether the line says the Mac ran on battery.
    std::optional<bool> onBattery;
    // The process named on the line: the requester of a wake, the holder of an assertion.
    std::optional<QString> process;
    // The delay until a requested wake, or how long an assertion was held.
    std::optional<std::int64_t> seconds;

    friend bool operator==(const PowerLogEntry&, const PowerLogEntry&) = default;
};

} // namespace quillmere
