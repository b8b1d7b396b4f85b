/*
 * Checks sleepOverview, built in UTC from the gaps between sessions and from dark-wake events over
 * the seven days before now. It totals asleep, unplugged and night hours and counts wakes and
 * their causes with shares. Drain and wake rates appear only once an hour of sleep is seen. Nights
 * are listed over fourteen days, newest first.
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
constexpr std::int64_t hour = 3600;
constexpr std::int64_t day = 86400;
constexpr std::int64_t now = 100 * day;

// All cases use UTC and the same fixed now.
SleepOverview overviewOf(const std::shared_ptr<ListedHistory>& history)
{
    return test::reportsOf(history, "UTC").sleepOverview(now);
}

std::vector<std::int64_t> nightEnds(const SleepOverview& overview)
{
    std::vector<std::int64_t> ends;
    for (const AwayPeriod& night : overview.nights)
        ends.push_back(night.toTs);
    return ends;
}

// With no sleep the totals are zero, and both rates are left out of the JSON.
TEST(SleepOverview, NoHistoryIsAllZeros)
{
    const SleepOverview overview = overviewOf(std::make_shared<ListedHistory>());
    EXPECT_EQ(Reports::dashboardEncoder().encode(overview),
              R"({"asleep_hours":0.0,"causes":[],"night_hours":0.0,"night_wakes":0,"nights":[],)"
              R"("unplugged_hours":0.0,"wakes":0})");
}

TEST(SleepOverview, AShortHistoryStartsTheWindowAtItsFirstSession)
{
    auto history = std::make_shared<ListedHistory>();
    // The window starts at the first session, so the wake four days back isn't counted. The 9 h
    // sleep drains 70 − 66 = 4, which gives 0.44 per hour, and 1 wake over 9 h gives 0.1.
    history->sessions = {session(now - 3 * day, now - 3 * day + 10 * hour, battery, 90, 70),
                         session(now - 3 * day + 19 * hour, now - hour, battery, 66, 40)};
    // Four days back is inside seven, but before the history began.
    history->events = {event(now - 4 * day, PowerEventKind::darkWake, "wifi"),
                       event(now - 3 * day + 12 * hour, PowerEventKind::darkWake, "wifi")};
    const SleepOverview overview = overviewOf(history);
    EXPECT_EQ(overview.wakes, 1);
    EXPECT_EQ(overview.nightWakes, 1);
    ASSERT_EQ(overview.causes.size(), 1u);
    EXPECT_EQ(overview.causes[0], (SleepOverview::Cause {"wifi", 1, 100.0}));
    EXPECT_EQ(overview.nights.size(), 1u);
    EXPECT_EQ(overview.asleepHours, 9.0);
    EXPECT_EQ(overview.unpluggedHours, 9.0);
    EXPECT_EQ(overview.nightHours, 9.0);
    EXPECT_EQ(overview.drainPerHour, 0.44);
    EXPECT_EQ(overview.wakesPerHour, 0.1);
}

TEST(SleepOverview, HalfAnHourAsleepToBeListedAnHourForARate)
{
    struct Case {
        std::int64_t gap;
        bool listed;
        double hours;
        std::optional<double> drainPerHour;
        std::optional<double> wakesPerHour;
    };
    // Under 1800 s a gap is neither listed nor counted. At 3599 s the hours round to 1.0, but the
    // rates still need a full 3600 s, where 80 − 78 over 1 h gives 2.0.
    const Case cases[] = {
        {1799, false, 0.0, {}, {}},
        {1800, true, 0.5, {}, {}},
        {3599, true, 1.0, {}, {}},
        {3600, true, 1.0, 2.0, 0.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.gap);
        auto history = std::make_shared<ListedHistory>();
        const std::int64_t asleep = now - 5 * hour;
        history->sessions = {session(now - 10 * day, asleep, battery, 90, 80),
                             session(asleep + c.gap, now, battery, 78, 70)};
        const SleepOverview overview = overviewOf(history);
        EXPECT_EQ(overview.nights.size(), c.listed ? 1u : 0u);
        EXPECT_EQ(overview.asleepHours, c.hours);
        EXPECT_EQ(overview.unpluggedHours, c.hours);
        EXPECT_EQ(overview.nightHours, c.hours);
        EXPECT_EQ(overview.drainPerHour, c.drainPerHour);
        EXPECT_EQ(overview.wakesPerHour, c.wakesPerHour);
    }
}

TEST(SleepOverview, ASleepAcrossTheWindowsStartCountsWholeButItsNightOnlyInside)
{
    auto history = std::make_shared<ListedHistory>();
    const std::int64_t windowStart = now - 7 * day;
    history->sessions = {session(now - 10 * day, windowStart - 2 * hour, battery, 90, 80),
                         session(windowStart + 2 * hour, now, battery, 72, 50)};
    history->events = {event(windowStart - hour, PowerEventKind::darkWake, "wifi"),
                       event(windowStart + hour, PowerEventKind::darkWake, "wifi")};
    const SleepOverview overview = overviewOf(history);
    // Asleep hours, unplugged hours and the drain count the whole sleep: 80 − 72 = 8 over 4 h
    // gives 2.0. Night hours and wakes count only the part inside the window, so the wake rate is
    // 1 / 2 = 0.5.
    EXPECT_EQ(overview.asleepHours, 4.0);
    EXPECT_EQ(overview.unpluggedHours, 4.0);
    EXPECT_EQ(overview.drainPerHour, 2.0);
    EXPECT_EQ(overview.nightHours, 2.0);
    EXPECT_EQ(overview.wakes, 1);
    EXPECT_EQ(overview.nightWakes, 1);
    EXPECT_EQ(overview.wakesPerHour, 0.5);
    // The listed night keeps all its dark wakes.
    ASSERT_EQ(overview.nights.size(), 1u);
    EXPECT_EQ(overview.nights[0].darkWakes, 2);
}

TEST(SleepOverview, ListsFourteenDaysCountsSeven)
{
    auto history = std::make_shared<ListedHistory>();
    history->sessions = {
        session(now - 20 * day, now - 16 * day, battery, 100, 90),
        session(now - 15 * day, now - 13 * day - 10 * hour, battery, 88, 80),
        session(now - 13 * day, now - 8 * day, battery, 78, 60),
        // Begins exactly where the window does: the sleep before it ends there.
        session(now - 7 * day, now - day - 8 * hour, battery, 58, 40),
        session(now - day, now, battery, 38, 30),
    };
    const SleepOverview overview = overviewOf(history);
    // The night ending 15 days back falls outside the fourteen listed days. Only the eight-hour
    // sleep ending a day back lies inside seven, draining 40 − 38 = 2 over 8 h, which gives 0.25.
    EXPECT_EQ(nightEnds(overview), (std::vector<std::int64_t> {now - day, now - 7 * day, now - 13 * day}));
    EXPECT_EQ(overview.asleepHours, 8.0);
    EXPECT_EQ(overview.nightHours, 8.0);
    EXPECT_EQ(overview.drainPerHour, 0.25);
}

TEST(SleepOverview, DarkWakeSessionsCountWhenNoDarkWakeWasLogged)
{
    auto history = std::make_shared<ListedHistory>();
    SessionRecord dark = session(now - 5 * hour, now - 5 * hour + 60, battery, 70, 70);
    dark.darkWake = true;
    history->sessions = {session(now - 10 * day, now - 10 * hour, battery, 80, 71), dark,
                         session(now - 2 * hour, now, battery, 69, 60)};
    // With no logged events, the dark-wake session stands in as one wake with no cause.
    const SleepOverview overview = overviewOf(history);
    EXPECT_EQ(overview.wakes, 1);
    EXPECT_EQ(overview.nightWakes, 1);
    EXPECT_TRUE(overview.causes.empty());
    ASSERT_EQ(overview.nights.size(), 1u);
    EXPECT_EQ(overview.nights[0].topCause, std::nullopt);
}

TEST(SleepOverview, CausesByCountThenWordWithSharesHalvesToEven)
{
    auto history = std::make_shared<ListedHistory>();
    history->sessions = {session(now - 10 * day, now - day, battery, 80, 70), session(now - hour, now, battery, 60, 59)};
    const std::pair<const char*, int> counts[] = {{"d", 49}, {"c", 251}, {"b", 51}, {"a", 49}};
    // Wakes step 60 s apart from just after the sleep begins. All 400 therefore fall in the 23 h
    // sleep and count as night wakes too.
    std::int64_t ts = now - day; // inside the sleep
    for (const auto& [cause, count] : counts) {
        for (int i = 0; i < count; ++i)
            history->events.push_back(event(ts += 60, PowerEventKind::darkWake, cause));
    }
    const SleepOverview overview = overviewOf(history);
    // Causes are ordered by count, and the tie at 49 goes alphabetically, so a comes before d.
    // Each share is its count over 400.
    EXPECT_EQ(overview.wakes, 400);
    // 12.25 % goes down to 12.2, 12.75 % and 62.75 % up to 12.8 and 62.8.
    EXPECT_EQ(overview.causes, (std::vector<SleepOverview::Cause> {
                                   {"c", 251, 62.8}, {"b", 51, 12.8}, {"a", 49, 12.2}, {"d", 49, 12.2}}));
    EXPECT_EQ(overview.nightWakes, 400);
}

} // namespace
} // namespace QUILLMERE_UNIT_ID
} // namespace
} // namespace quillmere
