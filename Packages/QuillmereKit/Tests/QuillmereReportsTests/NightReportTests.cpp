/*
 * Tests Reports::lastNight: which sleep counts as the last night, how its drain per hour turns
 * into a verdict, and how earlier nights give a usual drain rate and wake rate. Timeline writes
 * the history in time order, with awake() adding a session and asleep() only moving the clock and
 * lowering the charge. A sleep is therefore the gap between two sessions, and its drain shows only
 * as a lower starting charge in the next session. Every test reads the report in UTC at the
 * timeline's final clock.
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

constexpr std::int64_t hour = 3600;
// Monday 2024-01-15 00:00 UTC.
constexpr std::int64_t monday = 1705276800;

// A history told in order: awake stretches on battery, each ending at 90 %,
// and sleeps that cost some charge.
struct Timeline {
    std::shared_ptr<ListedHistory> history = std::make_shared<ListedHistory>();
    // The time where the next step starts: each step begins where the previous one ended.
    std::int64_t clock;
    // The charge the next session starts at: a session starts here and ends at 90, so a sleep's
    // drain is 90 minus this value.
    std::int64_t charge = 90;

    explicit Timeline(std::int64_t start) : clock(start) {}

    Timeline& awake(std::int64_t seconds, PowerMode mode = PowerMode::onBattery)
    {
        history->sessions.push_back(test::session(clock, clock + seconds, mode, charge, 90));
        clock += seconds;
        charge = 90;
        return *this;
    }
    // A negative drain raises the charge, which is how the tests model a night that gained charge.
    Timeline& asleep(std::int64_t seconds, std::int64_t drain)
    {
        clock += seconds;
        charge -= drain;
        return *this;
    }
    // A sleep of `hours`, then a day awake.
    Timeline& night(double hours, std::int64_t drain)
    {
        // Fractional hours are truncated to whole seconds. The night is followed by 14 hours
        // awake, so the next sleep starts well apart from this one.
        return asleep(static_cast<std::int64_t>(hours * hour), drain).awake(14 * hour);
    }
};

// A day awake, the earlier nights, then the last night and an hour awake.
Timeline lastNightAfter(const std::vector<std::pair<double, std::int64_t>>& earlier, double hours,
                        std::int64_t drain)
{
    // The first sleep starts Monday at 22:00 UTC, after 22 hours awake from midnight.
    Timeline timeline(monday);
    timeline.awake(22 * hour);
    for (const auto& [nightHours, nightDrain] : earlier)
        timeline.night(nightHours, nightDrain);
    timeline.asleep(static_cast<std::int64_t>(hours * hour), drain).awake(hour);
    return timeline;
}

TEST(NightReport, TheLastLongSleepOfTheLast36Hours)
{
    struct Case { const char* name; std::int64_t sleep; std::int64_t nowAfterWaking; bool found; };
    // A sleep needs at least 10800 s (three hours) to count, and it must have ended no more than
    // 36 hours before the time asked about: 35 hours is found, 37 is not.
    const Case cases[] = {
        {"three hours", 10800, hour, true},
        {"a second short of three hours", 10799, hour, false},
        {"ended 35 hours ago", 8 * hour, 35 * hour, true},
        {"ended 37 hours ago", 8 * hour, 37 * hour, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Timeline timeline(monday);
        timeline.awake(hour).asleep(c.sleep, 2).awake(c.nowAfterWaking);
        const auto night = test::reportsOf(timeline.history, "UTC").lastNight(timeline.clock);
        ASSERT_EQ(night.has_value(), c.found);
        if (c.found) {
            EXPECT_EQ(night->fromTs, monday + hour);
            EXPECT_EQ(night->seconds, c.sleep);
        }
    }
}

TEST(NightReport, TheLaterOfTwoLongSleepsIsTheNight)
{
    Timeline timeline(monday);
    // Both sleeps are long enough, so the later 5-hour one is returned with its own drain of 3,
    // not the earlier drain of 2.
    timeline.awake(hour).asleep(4 * hour, 2).awake(hour).asleep(5 * hour, 3).awake(hour);
    const auto night = test::reportsOf(timeline.history, "UTC").lastNight(timeline.clock);
    ASSERT_TRUE(night);
    EXPECT_EQ(night->seconds, 5 * hour);
    EXPECT_EQ(night->drain, 3);
}

TEST(NightReport, Verdicts)
{
    using Verdict = NightReport::Verdict;
    struct Case {
        const char* name;
        std::vector<std::pair<double, std::int64_t>> earlier;
        double hours;
        std::int64_t drain;
        Verdict verdict;
    };
    // Per hour these are 1/20 = 0.05, 2/25 = 0.08, 1/10 = 0.1, 3/25 = 0.12 and 2/10 = 0.2.
    const std::vector<std::pair<double, std::int64_t>> lowUsual = {{20, 1}, {25, 2}, {10, 1}, {25, 3}, {10, 2}};
    // Rates in the cases: 12/10 = 1.2, 6/8 = 0.75, 6/4 = 1.5, 4/10 = 0.4, 10/16 = 0.625 and 10/20
    // = 0.5. A negative drain is unmeasured.
    const Case cases[] = {
        {"3 over 8 hours", {}, 8, 3, Verdict::normal},
        {"12 over 10 hours", {}, 10, 12, Verdict::veryHigh},
        {"12 over 10 hours, whatever the usual", {{10, 12}, {10, 12}, {10, 12}, {10, 12}, {10, 12}}, 10, 12,
         Verdict::veryHigh},
        {"6 over 8 hours against the typical 0.3", {}, 8, 6, Verdict::high},
        {"6 over 4 hours against the typical 0.3", {}, 4, 6, Verdict::veryHigh},
        {"4 over 10 hours against the typical 0.3", {}, 10, 4, Verdict::normal},
        {"6 over 8 hours against a usual 0.15", lowUsual, 8, 6, Verdict::veryHigh},
        {"charge rose", {}, 8, -2, Verdict::unmeasured},
        {"10 over 16 hours: 0.62 per hour", {}, 16, 10, Verdict::high},
        {"10 over 20 hours: 0.5 per hour is not above 0.5", {{20, 1}, {20, 1}, {20, 1}, {20, 1}, {20, 1}}, 20, 10,
         Verdict::normal},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Timeline timeline = lastNightAfter(c.earlier, c.hours, c.drain);
        const auto night = test::reportsOf(timeline.history, "UTC").lastNight(timeline.clock);
        ASSERT_TRUE(night);
        EXPECT_EQ(night->verdict, c.verdict);
    }
}

TEST(NightReport, UsualDrainIsTheMedianOfEarlierNights)
{
    // 0.05, 0.08, 0.1, 0.12 and 0.2 per hour: median 0.1, raised to the floor of 0.15.
    const Timeline timeline = lastNightAfter({{20, 1}, {25, 2}, {10, 1}, {25, 3}, {10, 2}}, 8, 6);
    const auto night = test::reportsOf(timeline.history, "UTC").lastNight(timeline.clock);
    ASSERT_TRUE(night);
    EXPECT_DOUBLE_EQ(night->usualPerHour, 0.15);
    EXPECT_FALSE(night->usualIsTypical);
    // 6 over 8 hours is 0.75.
    EXPECT_DOUBLE_EQ(*night->drainPerHour, 0.75);
    EXPECT_EQ(night->usualWakesPerHour, 0.0);
}

TEST(NightReport, NightsThatDoNotMeasureLeaveTheTypicalValue)
{
    // Four fair nights, one that gained charge, one spent plugged in, one short.
    Timeline timeline(monday);
    timeline.awake(22 * hour);
    for (int i = 0; i < 4; ++i)
        timeline.night(8, 4);
    // Drain -1: the next session starts at 91, above the 90 the last one ended at.
    timeline.night(8, -1);
    // A sleep followed by a charging session, the night this test calls plugged in.
    timeline.asleep(8 * hour, 0).awake(16 * hour, PowerMode::charging);
    timeline.night(2, 1);
    timeline.asleep(8 * hour, 6).awake(hour);
    const auto night = test::reportsOf(timeline.history, "UTC").lastNight(timeline.clock);
    ASSERT_TRUE(night);
    EXPECT_TRUE(night->usualIsTypical);
    // Only the four 4-over-8 nights measure, and with four of them the typical 0.3 is kept.
    EXPECT_DOUBLE_EQ(night->usualPerHour, 0.3);
    EXPECT_EQ(night->verdict, NightReport::Verdict::high);
    // Six long earlier nights have a length, so their wake rate is known.
    EXPECT_EQ(night->usualWakesPerHour, 0.0);
}

TEST(NightReport, UsualWakesNeedFiveEarlierNights)
{
    struct Case { int earlierNights; std::optional<double> usual; };
    for (const Case& c : {Case{4, std::nullopt}, Case{5, 0.3}}) {
        SCOPED_TRACE(c.earlierNights);
        Timeline timeline(monday);
        timeline.awake(22 * hour);
        for (int i = 0; i < c.earlierNights; ++i) {
            // 3 dark wakes in 10 hours each night.
            for (int wake = 1; wake <= 3; ++wake)
                timeline.history->events.push_back(event(timeline.clock + wake * hour, PowerEventKind::darkWake));
            timeline.night(10, 2);
        }
        timeline.asleep(8 * hour, 2).awake(hour);
        const auto night = test::reportsOf(timeline.history, "UTC").lastNight(timeline.clock);
        ASSERT_TRUE(night);
        EXPECT_EQ(night->usualWakesPerHour, c.usual);
    }
}

TEST(NightReport, APluggedInNightIsUnmeasuredButStillExplained)
{
    // The sleep starts at Monday 23:00 UTC (1705359600) and ends 8 hours later, at 1705388400.
    Timeline timeline(monday + 22 * hour);
    timeline.awake(hour, PowerMode::charging);
    const std::int64_t asleep = timeline.clock;
    for (int wake = 1; wake <= 4; ++wake)
        timeline.history->events.push_back(event(asleep + wake * hour, PowerEventKind::darkWake, QStringLiteral("wifi")));
    timeline.asleep(8 * hour, 0).awake(hour, PowerMode::fullyCharged);
    const auto night = test::reportsOf(timeline.history, "UTC").lastNight(timeline.clock);
    ASSERT_TRUE(night);
    EXPECT_EQ(night->drain, std::nullopt);
    EXPECT_EQ(night->drainPerHour, std::nullopt);
    EXPECT_EQ(night->verdict, NightReport::Verdict::unmeasured);
    EXPECT_EQ(night->darkWakes, 4);
    EXPECT_EQ(night->cause, (NightCause{NightCause::Kind::wakeSource, QStringLiteral("wifi"), 4,
                                        QStringLiteral("network")}));
    EXPECT_TRUE(night->overnight);
    // The drain keys are missing from the output, while start and end charge are both 90.
    EXPECT_EQ(Reports::dashboardEncoder().encode(*night),
              R"({"awake_in_the_dark":[],"cause":{"action":"network","count":4,"kind":"wake_source","name":"wifi"},)"
              R"("dark_wakes":4,"end_charge":90,"from_ts":1705359600,"overnight":true,"seconds":28800,)"
              R"("start_charge":90,"to_ts":1705388400,"usual_is_typical":true,"usual_per_hour":0.3,)"
              R"("verdict":"unmeasured","wake_causes":{"wifi":4}})");
}

TEST(NightReport, NoAwayPeriodsNoNight)
{
    // An empty history gives no night, and neither does a lone session with no sleep after it.
    auto history = std::make_shared<ListedHistory>();
    EXPECT_EQ(test::reportsOf(history).lastNight(monday), std::nullopt);
    history->sessions = {test::session(monday, monday + 10 * hour, PowerMode::onBattery, 90, 50)};
    EXPECT_EQ(test::reportsOf(history).lastNight(monday + 10 * hour), std::nullopt);
}

} // namespace
} // namespace QUILLMERE_UNIT_ID
} // namespace
} // namespace quillmere
