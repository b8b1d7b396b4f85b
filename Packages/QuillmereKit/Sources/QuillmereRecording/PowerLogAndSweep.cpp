/*
 * Maps a recording step's findings to its power-log and sweep follow-ups.
 */
#include "QuillmereRecording/PowerLogAndSweep.h"

namespace quillmere {

PowerLogAndSweep PowerLogAndSweep::after(bool startedSession, bool darkWake, std::optional<std::int64_t> latestReading,
                           std::int64_t lastSleepOrBoot)
{
    bool force = false;
    bool skipSweep = false;
    if (startedSession) {
        // With no stored reading, value_or(0) counts as older than any positive lastSleepOrBoot,
        // so a first session counts as a wake.
        const bool woke = !darkWake && latestReading.value_or(0) < lastSleepOrBoot;
        force = woke;
        skipSweep = !woke && latestReading.has_value();
    }
    return PowerLogAndSweep{.forcePowerLog = force, .sweepApps = !darkWake && !skipSweep};
}

} // namespace quillmere
