#pragma once

#include <cstdint>
#include <optional>

namespace quillmere {

// Which of a recording step's slower follow-ups it forces or leaves out,
// decided from what the step found.
struct PowerLogAndSweep {
    // Read the power log now, however recently it was read: the Mac has just
    // woken, so the log holds a night the history does not have yet.
    bool forcePowerLog = false;
    // Offer the step to the app sweep (which still decides whether one is due).
    bool sweepApps = false;

    // latestReading is the newest reading stored before the step. A new session
    // right after a wake forces the log and sweeps; any other new session (a
    // change of mode or dark-wake state, a long gap, a clock that went back)
    // skips the sweep unless the store held no reading yet. A dark wake never
    // sweeps.
    static PowerLogAndSweep after(bool startedSession, bool darkWake, std::optional<std::int64_t> latestReading,
                           std::int64_t lastSleepOrBoot);

    friend bool operator==(const PowerLogAndSweep&, const PowerLogAndSweep&) = default;
};

} // namespace quillmere
