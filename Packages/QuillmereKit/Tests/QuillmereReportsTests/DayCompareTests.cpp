/*
 * Tests how a report compares today with yesterday, using an in-memory listed history. dayCompare
 * takes the seconds elapsed since today's local midnight and gives yesterday's side the same span
 * after yesterday's midnight. compareSide sums one window's battery time, charge used, rate, watts
 * and top apps. Each test fills a ListedHistory with readings, sweeps or app samples, passes it to
 * test::reportsOf, and checks the fields or the encoder's compact, key-sorted JSON. Day bounds
 * come from the Berlin LocalTime, so the clock change at the end of October makes one day 25 hours
 * long.
 */
#include "ListedHistory.h"

#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

namespace quillmere {
namespace {
namespace QUILLMERE_UNIT_ID {
namespace {

using test::ListedHistory;
using test::reading;
constexpr auto battery = PowerMode::onBattery;
constexpr std::int64_t hour = 3600;

const LocalTime berlin{QTimeZone("Europe/Berlin")};

// Turns a day name such as 2024-03-05 into the epoch second at which that day begins in Berlin;
// every timestamp below is an offset from it.
std::int64_t startOf(const char* day)
{
    return berlin.bounds(QString::fromLatin1(day)).start;
}

TEST(DayCompare, NoneWithoutAReadingYesterday)
{
    const std::int64_t today = startOf("2024-03-05");
    auto history = std::make_shared<ListedHistory>();
    // The first reading lies one second before yesterday's midnight (early March has no clock
    // change, so yesterday is 86400 s) and the second is today, so yesterday holds no reading and
    // no comparison is made.
    history->readingList = {reading(today - 86400 - 1, 80), reading(today + hour, 70)};
    EXPECT_EQ(test::reportsOf(history).dayCompare(today + 9 * hour), std::nullopt);

    // One reading yesterday at 23:00 is enough, though at 09:00 that side counts nothing.
    history->readingList.insert(history->readingList.begin() + 1, reading(today - hour, 75));
    // The reading is inserted at index 1 so the list stays in time order; through is the 32400 s
    // elapsed since midnight at 09:00.
    const auto compare = test::reportsOf(history).dayCompare(today + 9 * hour);
    ASSERT_TRUE(compare.has_value());
    EXPECT_EQ(compare->through, 9 * hour);
    EXPECT_EQ(compare->yesterday, DayCompare::Side {});
    EXPECT_EQ(Reports::dashboardEncoder().encode(*compare),
              R"({"through":32400,"today":{"apps":[],"battery_seconds":0,"used":0},)"
              R"("yesterday":{"apps":[],"battery_seconds":0,"used":0}})");
}

TEST(DayCompare, PairsOfAwakeReadingsOnBattery)
{
    // Marks a battery reading as taken during a dark wake, which ends every pair it would belong
    // to.
    const auto dark = [](std::int64_t ts, std::int64_t charge) {
        ReadingRecord record = reading(ts, charge);
        record.darkWake = true;
        return record;
    };
    struct Case {
        const char* name;
        std::vector<ReadingRecord> readings;
        std::int64_t seconds, used;
        std::optional<double> rate;
    };
    // Each case runs over the window 0 to 2000. A pair counts its gap only when both readings are
    // awake, on battery and at most 600 s apart. Used adds only falls, so 80, 82, 81 gives 1. A
    // rate appears from 1200 counted seconds: 2 points in 1200 s is 2 × 3600 / 1200 = 6 an hour.
    const Case cases[] = {
        {"a minute apart", {reading(0, 80), reading(60, 79), reading(120, 79)}, 120, 1, std::nullopt},
        {"a rise adds nothing", {reading(0, 80), reading(60, 82), reading(120, 81)}, 120, 1, std::nullopt},
        {"600 s apart counts", {reading(0, 80), reading(600, 79)}, 600, 1, std::nullopt},
        {"601 s apart does not", {reading(0, 80), reading(601, 79)}, 0, 0, std::nullopt},
        {"a dark wake breaks the pairs", {reading(0, 80), dark(60, 79), reading(120, 78)}, 0, 0, std::nullopt},
        {"a reading on the adapter breaks them",
         {reading(0, 80), reading(60, 79, PowerMode::charging), reading(120, 78)}, 0, 0, std::nullopt},
        {"1200 s and 2 points: 6 an hour", {reading(0, 80), reading(600, 79), reading(1200, 78)}, 1200, 2, 6.0},
        {"1199 s: no rate", {reading(1, 80), reading(600, 79), reading(1200, 78)}, 1199, 2, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto history = std::make_shared<ListedHistory>();
        history->readingList = c.readings;
        const DayCompare::Side side = test::reportsOf(history).compareSide(0, 2000);
        EXPECT_EQ(side.batterySeconds, c.seconds);
        EXPECT_EQ(side.used, c.used);
        EXPECT_EQ(side.rate, c.rate);
    }
}

TEST(DayCompare, AppsAndPowerOfEachSide)
{
    auto history = std::make_shared<ListedHistory>();
    ReadingRecord powered = reading(100, 80);
    powered.systemMilliwatts = 9040;
    history->readingList = {powered};
    SweepRecord sweep;
    sweep.ts = 100;
    sweep.totalEnergy = 40;
    history->sweepList = {sweep};
    // Six battery samples at the sweep's second, with figures 10 down to 5; only A to E reach the
    // side, and F is left out.
    const char* names[] = {"A", "B", "C", "D", "E", "F"};
    for (int i = 0; i < 6; ++i)
        history->samples.push_back({100, battery, AppUsage {names[i], double(10 - i), 0, 0}, false});
    // Only A carries energy: 30 of the sweep's total of 40 gives its share of 75.0, and the other
    // apps are encoded without a share.
    history->samples[0].hasEnergy = true;
    history->samples[0].usage.energy = 30;
    const DayCompare::Side side = test::reportsOf(history).compareSide(0, 1000);
    // 9040 mW appears as 9.0 W, with one decimal kept.
    EXPECT_EQ(side.watts, 9.0);
    EXPECT_EQ(Reports::dashboardEncoder().encode(side),
              R"({"apps":[{"app":"A","share":75.0},{"app":"B"},{"app":"C"},{"app":"D"},{"app":"E"}],)"
              R"("battery_seconds":0,"used":0,"watts":9.0})");
}

// Both sides cover equally many seconds after their midnights, so after the
// clocks go back they end at different clock times.
TEST(DayCompare, AcrossAClockChange)
{
    struct Case {
        const char* name;
        const char* today;
        std::int64_t elapsed;
        std::int64_t seconds, used; // yesterday's side
    };
    const Case cases[] = {
        // The day after the 25-hour Sunday: 23:30 is 84600 s after midnight,
        // and yesterday's side ends there too, at 22:30 by its clock.
        {"the day after the clocks went back", "2024-10-28", 84600, 600, 1},
        // On the 25-hour day itself, 23:30 is 88200 s in: yesterday's side
        // stops at yesterday's end (the pair 601 s apart does not count).
        {"the day the clocks go back", "2024-10-27", 88200, 1798, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::int64_t today = startOf(c.today);
        // Yesterday's start comes from the previous day's name rather than from subtracting 86400,
        // because the Sunday before 2024-10-28 lasts 90000 s.
        const std::int64_t yesterday = berlin.bounds(berlin.day(QString::fromLatin1(c.today), -1)).start;
        auto history = std::make_shared<ListedHistory>();
        // On battery every 600 s or so around both possible ends, down a point each time.
        for (const std::int64_t ts : {yesterday + 84000, yesterday + 84600, yesterday + 85201, today - 600,
                                      today - 1, today, today + 1})
            history->readingList.push_back(reading(ts, 0));
        // Charges fall one point per reading in time order; the list is already built ascending,
        // and the sort keeps it that way.
        std::int64_t charge = 100;
        for (ReadingRecord& r : history->readingList)
            r.charge = charge--;
        std::sort(history->readingList.begin(), history->readingList.end(),
                  [](const auto& a, const auto& b) { return a.ts < b.ts; });
        // For 2024-10-27, yesterday lasts 86400 s, so the 88200 s side is cut at today. The pairs
        // 84000 to 84600 (600 s), 85201 to 85800 and 85800 to 86399 (599 s each) give 1798 s and 3
        // points; the pair 86399 to 86400, which would cross today's midnight, is not counted.
        const auto compare = test::reportsOf(history).dayCompare(today + c.elapsed);
        ASSERT_TRUE(compare.has_value());
        EXPECT_EQ(compare->through, c.elapsed);
        EXPECT_EQ(compare->yesterday.batterySeconds, c.seconds);
        EXPECT_EQ(compare->yesterday.used, c.used);
        // Today's side starts at today's midnight, the reading there included.
        EXPECT_EQ(compare->today.batterySeconds, 1);
    }
}

TEST(DayCompare, TodaysSideIncludesThePresentSecond)
{
    const std::int64_t today = startOf("2024-03-05");
    const std::int64_t now = today + 10 * hour;
    auto history = std::make_shared<ListedHistory>();
    history->readingList = {reading(today - 14 * hour - 60, 90), reading(today - 14 * hour, 89),
                            reading(today - 14 * hour + 1, 80), reading(now - 60, 80), reading(now, 79),
                            reading(now + 1, 70)};
    // Today's side pairs now minus 60 with now, for 60 s and 1 point. The reading one second past
    // now is left out; otherwise it would add a second and nine points.
    const auto compare = test::reportsOf(history).dayCompare(now);
    ASSERT_TRUE(compare.has_value());
    EXPECT_EQ(compare->through, 36000);
    EXPECT_EQ(compare->today.batterySeconds, 60);
    EXPECT_EQ(compare->today.used, 1);
    // Yesterday 00:00 to 10:00, its 10:00:00 reading included, 10:00:01 not.
    EXPECT_EQ(compare->yesterday.batterySeconds, 60);
    EXPECT_EQ(compare->yesterday.used, 1);
}

} // namespace
} // namespace QUILLMERE_UNIT_ID
} // namespace
} // namespace quillmere
