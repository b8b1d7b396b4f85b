/*
 * Tests Reports::awayPeriods, which turns the gap between two awake sessions into a period with
 * its charge drain, hourly rate, modes and dark wakes. Sessions come from test::session with
 * start, end, mode and the charge at each end, and power events come from test::event. The cases
 * pin a 60 s minimum gap, an 1800 s minimum for an hourly rate, and overlap with a half-open
 * window. They also cover mAh drain from the sessions' capacities and dark wakes counted from
 * logged events or else from dark-wake sessions. Imported sessions are checked against logged
 * sleeps and wakes.
 */
#include "ListedHistory.h"

#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

namespace quillmere {
namespace {
namespace QUILLMERE_UNIT_ID {
namespace {

using test::event;
using test::ListedHistory;
using test::session;
constexpr auto battery = PowerMode::onBattery;
constexpr auto charging = PowerMode::charging;

// Two sessions on battery with a gap from 1000 to 4600 in which 80 % became 75 %.
std::shared_ptr<ListedHistory> hourAway()
{
    auto history = std::make_shared<ListedHistory>();
    // The gap's start charge is the earlier session's last, 80, and its end charge the later
    // session's first, 75.
    history->sessions = {session(100, 1000, battery, 90, 80), session(4600, 5000, battery, 75, 74)};
    return history;
}

TEST(AwayPeriods, AGapOnBatteryCarriesItsDrain)
{
    const auto periods = test::reportsOf(hourAway(), "UTC").awayPeriods(0, 10000);
    ASSERT_EQ(periods.size(), 1u);
    // A drain of 80 − 75 = 5 over 3600 s is 5.0 per hour; the period is unplugged because both
    // sides are on battery.
    EXPECT_EQ(Reports::dashboardEncoder().encode(periods[0]),
              R"({"after_mode":"On battery","before_mode":"On battery","causes":{},"dark_wakes":0,)"
              R"("drain":5,"drain_per_hour":5.0,"duration":"1h 00m","end_charge":75,)"
              R"("from":"1970-01-01T00:16:40+00:00","from_ts":1000,"seconds":3600,"start_charge":80,)"
              R"("to":"1970-01-01T01:16:40+00:00","to_ts":4600,"unplugged":true})");
}

TEST(AwayPeriods, ShortGapsAreNoPeriods)
{
    struct Case { std::int64_t gap; bool period; bool perHour; };
    // A 59 s gap gives no period and 60 s gives one; a drain per hour appears only from 1800 s on.
    const Case cases[] = {{59, false, false}, {60, true, false}, {1799, true, false}, {1800, true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.gap);
        auto history = std::make_shared<ListedHistory>();
        history->sessions = {session(100, 1000, battery, 90, 80), session(1000 + c.gap, 5000, battery, 79, 70)};
        const auto periods = test::reportsOf(history).awayPeriods(0, 10000);
        ASSERT_EQ(periods.size(), c.period ? 1u : 0u);
        if (c.period) {
            // The drain is 80 − 79 in every case.
            EXPECT_EQ(periods[0].drain, 1);
            EXPECT_EQ(periods[0].drainPerHour.has_value(), c.perHour);
        }
    }
}

// A gap is found whole by every window it overlaps: one that straddles either
// edge, and one that lies wholly inside it.
TEST(AwayPeriods, WindowsFindTheWholeGapTheyOverlap)
{
    struct Case { const char* name; std::int64_t from; std::int64_t to; bool found; };
    // The gap is [1000, 4600) and windows are half-open, so a window ending at 1000 or starting at
    // 4600 only touches it.
    const Case cases[] = {
        {"window holds the gap", 0, 10000, true},
        {"gap ends at the window's start", 4600, 10000, false},
        {"gap starts at the window's end", 0, 1000, false},
        {"gap starts a second before the window's end", 0, 1001, true},
        {"gap straddles the start", 2000, 10000, true},
        {"gap straddles the end", 0, 2000, true},
        {"window inside the gap", 2000, 3000, true},
        {"window of one second inside the gap", 4599, 4600, true},
        {"window after everything", 6000, 9000, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto periods = test::reportsOf(hourAway()).awayPeriods(c.from, c.to);
        ASSERT_EQ(periods.size(), c.found ? 1u : 0u);
        if (c.found) {
            EXPECT_EQ(periods[0].fromTs, 1000);
            EXPECT_EQ(periods[0].toTs, 4600);
            EXPECT_EQ(periods[0].drain, 5);
        }
    }
}

// A 22:00–06:00 sleep belongs to both days it touches, 2 hours to the first
// and 6 to the second.
TEST(AwayPeriods, ASleepAcrossMidnightIsFoundByBothDays)
{
    const LocalTime time{QTimeZone("Europe/Berlin")};
    const auto monday = time.bounds(QStringLiteral("2024-03-04"));
    const auto tuesday = time.bounds(QStringLiteral("2024-03-05"));
    auto history = std::make_shared<ListedHistory>();
    history->sessions = {session(monday.start + 8 * 3600, monday.start + 22 * 3600, battery, 100, 60),
                         session(tuesday.start + 6 * 3600, tuesday.start + 9 * 3600, battery, 57, 40)};
    const Reports reports = test::reportsOf(history);
    for (const auto& day : {monday, tuesday}) {
        const auto periods = reports.awayPeriods(day.start, day.end);
        ASSERT_EQ(periods.size(), 1u);
        EXPECT_EQ(periods[0].fromTs, monday.start + 22 * 3600);
        EXPECT_EQ(periods[0].toTs, tuesday.start + 6 * 3600);
        // The period comes back whole for each day, and the clipping is done here: 22:00–24:00 is
        // 7200 s and 00:00–06:00 is 21600 s.
        const std::int64_t share = std::min(periods[0].toTs, day.end) - std::max(periods[0].fromTs, day.start);
        EXPECT_EQ(share, day.start == monday.start ? 7200 : 21600);
    }
}

TEST(AwayPeriods, OnlyAGapSpentOnBatteryHasADrain)
{
    auto history = std::make_shared<ListedHistory>();
    // Charging, then battery, with a dark wake at 3000 inside the gap from 1000 to 8200.
    history->sessions = {session(100, 1000, charging, 50, 60), session(8200, 9000, battery, 62, 61)};
    history->events = {event(3000, PowerEventKind::darkWake, QStringLiteral("wifi"))};
    const auto periods = test::reportsOf(history).awayPeriods(0, 10000);
    ASSERT_EQ(periods.size(), 1u);
    const AwayPeriod& period = periods[0];
    // One charging side is enough to make the period not unplugged and to drop the drain, though
    // the charges 60 and 62 are still reported.
    EXPECT_FALSE(period.unplugged);
    EXPECT_EQ(period.drain, std::nullopt);
    EXPECT_EQ(period.drainPerHour, std::nullopt);
    EXPECT_EQ(period.beforeMode, QStringLiteral("Charging"));
    EXPECT_EQ(period.afterMode, QStringLiteral("On battery"));
    EXPECT_EQ(period.startCharge, 60);
    EXPECT_EQ(period.endCharge, 62);
    EXPECT_EQ(period.darkWakes, 1);
    EXPECT_EQ(period.topCause, QStringLiteral("wifi"));
}

TEST(AwayPeriods, CapacityDropAndRisingCharge)
{
    struct Case {
        const char* name;
        std::optional<std::int64_t> endMAh, startMAh;
        std::int64_t endCharge, startCharge;
        std::optional<std::int64_t> drainMAh, drain;
        std::optional<double> perHour;
    };
    // The gap from 1000 to 8200 is 7200 s, so a drain of 80 − 78 = 2 is 1.0 per hour, and the mAh
    // drain is 4000 − 3900 = 100. An unknown or zero capacity leaves only the mAh drain out, and a
    // rising charge gives negative figures.
    const Case cases[] = {
        {"capacity drop", 4000, 3900, 80, 78, 100, 2, 1.0},
        {"capacity unknown after", 4000, std::nullopt, 80, 78, std::nullopt, 2, 1.0},
        {"capacity zero before", 0, 3900, 80, 78, std::nullopt, 2, 1.0},
        {"charge rose", 3900, 4000, 78, 80, -100, -2, -1.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto history = std::make_shared<ListedHistory>();
        history->sessions = {session(100, 1000, battery, 90, c.endCharge),
                             session(8200, 9000, battery, c.startCharge, 60)};
        // The earlier session's endMAh and the later session's startMAh are the capacities
        // compared.
        history->sessions[0].endMAh = c.endMAh;
        history->sessions[1].startMAh = c.startMAh;
        const auto periods = test::reportsOf(history).awayPeriods(0, 10000);
        ASSERT_EQ(periods.size(), 1u);
        EXPECT_EQ(periods[0].drainMAh, c.drainMAh);
        EXPECT_EQ(periods[0].drain, c.drain);
        EXPECT_EQ(periods[0].drainPerHour, c.perHour);
    }
}

TEST(AwayPeriods, DarkWakesInsideTheGapByCause)
{
    auto history = hourAway();
    history->events = {
        event(1000, PowerEventKind::darkWake, QStringLiteral("wifi")), // at the start: not inside
        event(1500, PowerEventKind::darkWake, QStringLiteral("wifi")),
        event(2000, PowerEventKind::darkWake, QStringLiteral("bluetooth")),
        event(2500, PowerEventKind::darkWake, QStringLiteral("bluetooth")),
        event(2600, PowerEventKind::darkWake, QStringLiteral("wifi")),
        event(2700, PowerEventKind::darkWake),                          // no cause given
        event(2800, PowerEventKind::sleep, QStringLiteral("wifi")),     // not a dark wake
        event(4600, PowerEventKind::darkWake, QStringLiteral("bluetooth")), // at the end: not inside
    };
    const auto periods = test::reportsOf(history).awayPeriods(0, 10000);
    ASSERT_EQ(periods.size(), 1u);
    // Only the five strictly between 1000 and 4600 count; the causeless one counts as other.
    EXPECT_EQ(periods[0].darkWakes, 5);
    const std::map<QString, std::int64_t> causes{{"wifi", 2}, {"bluetooth", 2}, {"other", 1}};
    EXPECT_EQ(periods[0].causes, causes);
    // wifi and bluetooth tie at two, and bluetooth, the name that sorts first, comes out on top.
    EXPECT_EQ(periods[0].topCause, QStringLiteral("bluetooth"));
}

TEST(AwayPeriods, WithoutLoggedDarkWakesTheDarkWakeSessionsCount)
{
    auto history = hourAway();
    SessionRecord dark = session(2000, 2040, battery, 79, 79);
    dark.darkWake = true;
    SessionRecord darkAgain = session(3000, 3030, battery, 78, 78);
    darkAgain.darkWake = true;
    SessionRecord darkAtTheEdge = session(4600, 4630, battery, 75, 75);
    darkAtTheEdge.darkWake = true;
    // The dark-wake sessions at 2000 and 3000 lie inside the gap; the one starting at 4600 sits at
    // its edge.
    history->sessions.insert(history->sessions.end(), {dark, darkAgain, darkAtTheEdge});
    const Reports reports = test::reportsOf(history);
    // awakeSessions leaves the dark-wake sessions out, so they do not split the gap.
    EXPECT_EQ(reports.awakeSessions().size(), 2u);
    const auto periods = reports.awayPeriods(0, 10000);
    ASSERT_EQ(periods.size(), 1u);
    EXPECT_EQ(periods[0].darkWakes, 2);
    EXPECT_TRUE(periods[0].causes.empty());
    EXPECT_EQ(periods[0].topCause, std::nullopt);
    // An absent top cause is left out of the JSON, not written as null.
    EXPECT_EQ(Reports::dashboardEncoder().encode(periods[0]).find("top_cause"), std::string::npos);
}

// A rebuilt session's edges are guesses: the logged sleep and wake decide.
TEST(AwayPeriods, ImportedSessionsNeedALoggedSleepAndWake)
{
    struct Case {
        const char* name;
        std::vector<PowerEventRecord> events;
        std::optional<std::int64_t> end;
        bool unplugged;
    };
    // The period starts at the earlier session's end, 1000, not at the sleep at 1100. It ends at
    // the logged wake, or at the later session when the wake falls in its last minute (9950) or at
    // its start. Only in those last two cases is it unplugged, with a drain of 80 − 70 = 10. A
    // wake at 1059 leaves a gap under 60 s.
    const Case cases[] = {
        {"woke two hours before the later session",
         {event(1100, PowerEventKind::sleep), event(10000 - 7200, PowerEventKind::wake)}, 10000 - 7200, false},
        {"woke in the last minute before it",
         {event(1100, PowerEventKind::sleep), event(9950, PowerEventKind::wake)}, 10000, true},
        {"woke at its start", {event(1100, PowerEventKind::sleep), event(10000, PowerEventKind::wake)}, 10000, true},
        {"no sleep logged", {event(9950, PowerEventKind::wake)}, std::nullopt, false},
        {"no wake after the sleep", {event(5000, PowerEventKind::wake), event(6000, PowerEventKind::sleep)},
         std::nullopt, false},
        {"woke under a minute after the earlier session",
         {event(1000, PowerEventKind::sleep), event(1059, PowerEventKind::wake)}, std::nullopt, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto history = std::make_shared<ListedHistory>();
        // The earlier session is imported; the later one starts at 10000.
        history->sessions = {session(100, 1000, battery, 90, 80), session(10000, 12000, battery, 70, 60)};
        history->sessions[0].imported = true;
        history->events = c.events;
        const auto periods = test::reportsOf(history).awayPeriods(0, 20000);
        ASSERT_EQ(periods.size(), c.end ? 1u : 0u);
        if (!c.end)
            continue;
        EXPECT_EQ(periods[0].fromTs, 1000);
        EXPECT_EQ(periods[0].toTs, *c.end);
        EXPECT_EQ(periods[0].unplugged, c.unplugged);
        EXPECT_EQ(periods[0].drain, c.unplugged ? std::optional<std::int64_t>(10) : std::nullopt);
    }
}

TEST(AwayPeriods, ImportedGapWithRisingChargeIsNotOnBattery)
{
    auto history = std::make_shared<ListedHistory>();
    // The later session is imported and starts at 85, above the earlier session's 80.
    history->sessions = {session(100, 1000, battery, 90, 80), session(10000, 12000, battery, 85, 60)};
    history->sessions[1].imported = true;
    history->events = {event(1100, PowerEventKind::sleep), event(10000, PowerEventKind::wake)};
    const auto periods = test::reportsOf(history).awayPeriods(0, 20000);
    ASSERT_EQ(periods.size(), 1u);
    // A charge that rose across an imported gap counts as not on battery, so there is no drain,
    // though both sessions say battery.
    EXPECT_FALSE(periods[0].unplugged);
    EXPECT_EQ(periods[0].drain, std::nullopt);
}

} // namespace
} // namespace QUILLMERE_UNIT_ID
} // namespace
} // namespace quillmere
