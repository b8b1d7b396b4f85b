/*
 * Checks two pure decisions one table row at a time. The first is when ReadingPolicy::shouldSave
 * keeps a new reading against the previous stored one. The second is which pair of flags
 * PowerLogAndSweep::after returns for a given session start, dark wake, latest reading time and
 * last sleep-or-boot time. SCOPED_TRACE labels each row, so a failure names the case that broke.
 */
#include "QuillmereRecording/PowerLogAndSweep.h"
#include "QuillmereRecording/ReadingPolicy.h"

#include <gtest/gtest.h>

#include <functional>

using namespace quillmere;

namespace {
namespace QUILLMERE_UNIT_ID {

TEST(ReadingPolicy, KeepsAReadingAMinuteOrOnARelevantChange)
{
    ReadingRecord previous{.ts = 1000, .charge = 50, .mode = PowerMode::onBattery};
    previous.voltageMV = 11500;
    previous.thermal = 0;
    struct Case {
        const char* what;
        std::function<void(ReadingRecord&)> change;
        bool save;
    };
    const std::vector<Case> cases = {
        {"59 s, nothing changed", [](ReadingRecord& r) { r.ts = 1059; }, false},
        {"60 s", [](ReadingRecord& r) { r.ts = 1060; }, true},
        {"older than the previous", [](ReadingRecord& r) { r.ts = 1000 - 3600; }, false},
        {"charge", [](ReadingRecord& r) { r.charge = 49; }, true},
        {"mode", [](ReadingRecord& r) { r.mode = PowerMode::charging; }, true},
        {"dark wake", [](ReadingRecord& r) { r.darkWake = true; }, true},
        {"thermal level", [](ReadingRecord& r) { r.thermal = 1; }, true},
        {"thermal level unknown", [](ReadingRecord& r) { r.thermal.reset(); }, true},
        {"voltage, current, power and temperatures alone",
         [](ReadingRecord& r) {
             r.voltageMV = 11000;
             r.amperageMA = -2000;
             r.systemMilliwatts = 30000;
             r.batteryTemperature = 40;
             r.chipTemperature = 90;
         },
         false},
    };
    // Every case starts 30 s after previous, so the result turns only on the field the case edits.
    // The 59 s, 60 s and older cases overwrite this timestamp themselves.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ReadingRecord reading = previous;
        reading.ts = 1030;
        c.change(reading);
        EXPECT_EQ(ReadingPolicy::shouldSave(reading, previous), c.save);
    }
    // A reading with no previous stored reading is kept.
    EXPECT_TRUE(ReadingPolicy::shouldSave(previous, std::nullopt));

    // Two unknown thermal levels are equal.
    ReadingRecord unknown = previous;
    unknown.thermal.reset();
    ReadingRecord later = unknown;
    later.ts += 30;
    EXPECT_FALSE(ReadingPolicy::shouldSave(later, unknown));
}

TEST(PowerLogAndSweep, WakeForcesTheLogAndOtherNewSessionsSkipTheSweep)
{
    struct Case {
        const char* what;
        bool startedSession;
        bool darkWake;
        std::optional<std::int64_t> latest;
        std::int64_t lastSleepOrBoot;
        PowerLogAndSweep expected;
    };
    // The flag pairs follow the test's name: forcing the log, then sweeping. A new session forces
    // both only when the latest reading predates lastSleepOrBoot (400 < 500) and the wake is not
    // dark. A reading at the wake itself (500) or after it (900) counts as no wake and gives
    // {false, false}. With no readings at all, a lastSleepOrBoot of 0 gives {false, true}, while
    // 500 counts as a wake.
    const std::vector<Case> cases = {
        {"same session", false, false, 900, 500, {false, true}},
        {"same dark-wake session", false, true, 900, 500, {false, false}},
        {"new session after a wake", true, false, 400, 500, {true, true}},
        {"new session, reading at the wake itself", true, false, 500, 500, {false, false}},
        {"new session in a dark wake after sleep", true, true, 400, 500, {false, false}},
        {"new session without a wake", true, false, 900, 500, {false, false}},
        {"first reading ever, sleep time known", true, false, std::nullopt, 500, {true, true}},
        {"first reading ever, sleep time unknown", true, false, std::nullopt, 0, {false, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(PowerLogAndSweep::after(c.startedSession, c.darkWake, c.latest, c.lastSleepOrBoot), c.expected);
    }
}
} // namespace QUILLMERE_UNIT_ID
} // namespace
