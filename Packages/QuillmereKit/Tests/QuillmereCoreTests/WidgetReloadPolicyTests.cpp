/*
 * Checks WidgetReloadPolicy, which sees each published snapshot with the current time and says
 * whether the widget reloads now. The snapshot helper builds a WidgetSnapshot from a Look that
 * holds only the figures the policy weighs, all read at the fixed start time, so two steps differ
 * only in the figure under test. One test walks a single policy through nearly two hours of steps
 * against the hourly budget. Another weighs one change at a time against its own wait, and the
 * last sets the clock back.
 */
#include "QuillmereCore/WidgetReloadPolicy.h"
#include "QuillmereCore/WidgetSnapshot.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

using namespace quillmere;

namespace {
namespace QUILLMERE_UNIT_ID {

namespace {

// Base time in seconds; each step's "now" is this plus its offset.
constexpr double start = 1785319384;

// What the widget shows of a snapshot, and nothing the policy ignores.
struct Look {
    const char* mode = "On battery";
    Language language = Language::english;
    std::int64_t charge = 80;
    std::optional<double> watts = 10.0;
    // 2.49 h times four is 9.96, which counts as 9 quarter hours, the same as 2.3 h (9.2); 2.5 h
    // makes 10.
    std::optional<double> hoursLeft = 2.49;
    std::int64_t health = 98;
    std::int64_t cycles = 143;
    std::optional<std::int64_t> night = std::nullopt; // the night's end
};

// The night spans 28800 s ending at look.night, and its other figures are fixed, so two nights
// differ only by their end.
WidgetSnapshot snapshot(const Look& look)
{
    const CurrentReading current(static_cast<std::int64_t>(start), "2026-07-29T12:03:04+02:00", look.health,
                                 look.cycles, "Normal", look.charge, false, false, false, std::nullopt, {});
    std::optional<NightSummary> night;
    if (look.night)
        night = NightSummary{.verdict = "normal", .fromTs = *look.night - 28800, .toTs = *look.night,
                             .seconds = 28800, .drain = 3, .usualPerHour = 0.4, .darkWakes = 2};
    return WidgetSnapshot(current, look.mode, look.watts, look.hoursLeft ? std::optional(11.4) : std::nullopt,
                          look.hoursLeft, std::nullopt, {}, night, look.language);
}

} // namespace

// One agent's publisher over almost two hours: each step is a published
// snapshot, the time is seconds after the first.
TEST(WidgetReloadPolicy, RationsReloadsToTheHourlyBudget)
{
    constexpr auto ar = Language::arabic;
    const Look first;
    const Look charging{.mode = "Charging"};
    const Look lower{.mode = "Charging", .charge = 79};
    const Look nearlyFiveWatts{.mode = "Charging", .charge = 79, .watts = 14.9, .hoursLeft = 2.3};
    const Look fiveWatts{.mode = "Charging", .charge = 79, .watts = 15.0, .hoursLeft = 2.3};
    const Look arabic{.mode = "Charging", .language = ar, .charge = 79, .watts = 15.0, .hoursLeft = 2.3};
    const Look seventy{.mode = "Charging", .language = ar, .charge = 70, .watts = 15.0, .hoursLeft = 2.3};
    const Look busy{.mode = "Charging", .language = ar, .charge = 70, .watts = 40.0, .hoursLeft = 1.0};
    const Look sixtyNine{.mode = "Charging", .language = ar, .charge = 69, .watts = 40.0, .hoursLeft = 1.0};
    const Look longer{.mode = "Charging", .language = ar, .charge = 69, .watts = 40.0, .hoursLeft = 2.5};
    struct Step {
        const char* name;
        double at;
        Look look;
        bool reload;
    };
    // From these steps: a power state or night change waits 30 s after the last reload, charge
    // waits 300 s, and watts, quarter hours, health and cycles wait 900 s. The heartbeat fires
    // 1800 s after the last reload. A change gets through only while fewer than four reloads are
    // under 3600 s old, but language and the heartbeat pass a spent budget and still count in it.
    const Step steps[] = {
        {"first snapshot of a new agent", 0, first, true},
        {"nothing changed 10 s later", 10, first, false},
        {"new power state 29 s after the reload", 29, charging, false},
        {"new power state 30 s after the reload", 30, charging, true},
        {"charge moved 299 s after the reload", 329, lower, false},
        {"charge moved 300 s after the reload", 330, lower, true},
        {"900 s on: 4.9 W more, still 9 quarter hours left", 1230, nearlyFiveWatts, false},
        {"5 W more: fourth reload of the hour", 1240, fiveWatts, true},
        {"language 40 s later gets past the spent budget", 1280, arabic, true},
        {"charge moved 600 s later, budget spent", 1880, seventy, false},
        {"slow figures moved 900 s later, budget spent", 2180, busy, false},
        {"a second short of the heartbeat", 3079, busy, false},
        {"heartbeat, sixth reload of the hour", 3080, busy, true},
        {"the first reload left the hour, five remain", 3600, sixtyNine, false},
        {"the reload at 330 s is 3599 s old, four remain", 3929, sixtyNine, false},
        {"it is 3600 s old, three remain: charge gets through again", 3930, sixtyNine, true},
        {"900 s on, 10 quarter hours left, four in the hour", 4830, longer, false},
        {"two left the hour: the quarter hours get through", 5140, longer, true},
        {"nothing changed, a second short of the heartbeat", 6939, longer, false},
        {"nothing changed, heartbeat", 6940, longer, true},
    };
    // The policy keeps every reload's time and what it showed, so steps must run in order on the
    // same instance.
    WidgetReloadPolicy policy;
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        EXPECT_EQ(policy.shouldReload(snapshot(step.look), start + step.at), step.reload);
    }
}

// One reload of what the widget showed, then one snapshot some seconds later.
TEST(WidgetReloadPolicy, WeighsEachChangeByItsOwnWait)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        Look shown;
        double after;
        Look next;
        bool reload;
    };
    // Watts count as changed when they appear, when they disappear, or when they move by at least
    // 5 W, so 10 to 5.1 is not enough.
    const Case cases[] = {
        {"watts appear, 899 s", {.watts = std::nullopt}, 899, {}, false},
        {"watts appear, 900 s", {.watts = std::nullopt}, 900, {}, true},
        {"watts disappear, 900 s", {}, 900, {.watts = std::nullopt}, true},
        {"5 W less", {}, 900, {.watts = 5.0}, true},
        {"4.9 W less", {}, 900, {.watts = 5.1}, false},
        {"2.49 h and 2.3 h are both 9 quarter hours", {}, 900, {.hoursLeft = 2.3}, false},
        {"2.5 h is 10 quarter hours", {}, 900, {.hoursLeft = 2.5}, true},
        {"hours left appear", {.hoursLeft = std::nullopt}, 900, {}, true},
        {"health, 899 s", {}, 899, {.health = 97}, false},
        {"health, 900 s", {}, 900, {.health = 97}, true},
        {"cycles, 900 s", {}, 900, {.cycles = 144}, true},
        {"night appears, 29 s", {}, 29, {.night = 1785300000}, false},
        {"night appears, 30 s", {}, 30, {.night = 1785300000}, true},
        {"another night, 30 s", {.night = 1785300000}, 30, {.night = 1785386400}, true},
        {"night goes, 30 s", {.night = 1785300000}, 30, {}, true},
        {"the same night, 1799 s", {.night = 1785300000}, 1799, {.night = 1785300000}, false},
        // Endless or unknown hours cannot be counted in quarters: they count as none.
        {"endless hours against none", {.hoursLeft = std::nullopt}, 900, {.hoursLeft = infinity}, false},
        {"no number against none", {.hoursLeft = std::nullopt}, 900, {.hoursLeft = nan}, false},
        {"endless hours against 2.49 h", {}, 900, {.hoursLeft = infinity}, true},
        {"beyond any count against none", {.hoursLeft = std::nullopt}, 900, {.hoursLeft = 1e300}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WidgetReloadPolicy policy;
        // The first snapshot a fresh policy sees always reloads, which fixes what the widget is
        // showing.
        ASSERT_TRUE(policy.shouldReload(snapshot(c.shown), start));
        EXPECT_EQ(policy.shouldReload(snapshot(c.next), start + c.after), c.reload);
    }
}

// A reload dated after now can only mean the clock was set back; left in
// place it would hold the widget on old figures until the clock caught up.
TEST(WidgetReloadPolicy, ForgetsReloadsFromBeforeTheClockWasSetBack)
{
    WidgetReloadPolicy policy;
    // The reload is recorded at start, and the next calls are dated before it.
    ASSERT_TRUE(policy.shouldReload(snapshot({}), start));
    // Two hours back, the charge moved: shown at once.
    EXPECT_TRUE(policy.shouldReload(snapshot({.charge = 79}), start - 7200));
    // From there the usual waits hold again.
    EXPECT_FALSE(policy.shouldReload(snapshot({.charge = 78}), start - 7200 + 299));
    EXPECT_TRUE(policy.shouldReload(snapshot({.charge = 78}), start - 7200 + 300));
}
} // namespace QUILLMERE_UNIT_ID
} // namespace
