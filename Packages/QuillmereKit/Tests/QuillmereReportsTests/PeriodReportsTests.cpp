/*
 * Checks two report functions against hand-built data. recordedDays lists today and every earlier
 * local day that holds a reading, newest first. Reports::periodReports groups DaySummary values
 * into ISO weeks and calendar months, also newest first. Readings are placed by offsets from a
 * day's local start in Berlin time, so one helper can reach a day's first second, its last second
 * and the edges of a 23-hour day. The day helper fixes every summary's counters, so each period
 * total is a day count times a known figure.
 */
#include "ListedHistory.h"

#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

namespace quillmere {
namespace {
namespace QUILLMERE_UNIT_ID {
namespace {

using test::ListedHistory;

// Places a reading secondsIn seconds after the local start of the given day: 0 is the day's first
// second, and 86399 is its last second on a 24-hour day. The charge is always 50.
ReadingRecord at(const LocalTime& time, const char* day, std::int64_t secondsIn, bool imported = false)
{
    ReadingRecord reading = test::reading(time.bounds(QString::fromLatin1(day)).start + secondsIn, 50);
    reading.imported = imported;
    return reading;
}

TEST(RecordedDays, DaysWithReadingsAndToday)
{
    const LocalTime time{QTimeZone("Europe/Berlin")};
    struct Case { const char* name; std::vector<ReadingRecord> readings; std::vector<QString> days; };
    // Today is 2024-03-07 in every case, and it leads every expected list. A reading later than
    // today adds no day.
    const Case cases[] = {
        {"no reading at all", {}, {"2024-03-07"}},
        {"gaps left out, today listed without a reading",
         // The first reading was imported; it counts like any other. The
         // readings at the first and last second of a day count for that day.
         {at(time, "2024-03-01", 0, true), at(time, "2024-03-02", 86399), at(time, "2024-03-05", 3600)},
         {"2024-03-07", "2024-03-05", "2024-03-02", "2024-03-01"}},
        {"today's own readings list it once", {at(time, "2024-03-06", 60), at(time, "2024-03-07", 60)},
         {"2024-03-07", "2024-03-06"}},
        {"a first reading after today", {at(time, "2024-03-09", 60)}, {"2024-03-07"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto history = std::make_shared<ListedHistory>();
        history->readingList = c.readings;
        EXPECT_EQ(test::reportsOf(history).recordedDays(QStringLiteral("2024-03-07")), c.days);
    }
}

// Across the night the clocks go forward, the 23-hour day is walked like any other.
TEST(RecordedDays, AcrossAClockChange)
{
    const LocalTime time{QTimeZone("Europe/Berlin")};
    auto history = std::make_shared<ListedHistory>();
    // 2024-03-31 runs 23 hours in Berlin, so offset 82799 is its last second, and 82800 on
    // 2024-03-30 is 23:00 local. Each reading lands on its own day, and 2024-04-02 is listed
    // without one.
    history->readingList = {at(time, "2024-03-30", 82800), at(time, "2024-03-31", 82799),
                            at(time, "2024-04-01", 0)};
    EXPECT_EQ(test::reportsOf(history).recordedDays(QStringLiteral("2024-04-02")),
              (std::vector<QString> {"2024-04-02", "2024-04-01", "2024-03-31", "2024-03-30"}));
}

// Every summary has 10 readings, 600 s charging, 60 s idle, a drain of 3 and 2 dark wakes, and is
// awake 660 s beyond its battery time. Cycles are 200 minus health when health is given.
DaySummary day(const char* date, std::int64_t batterySeconds, double sleepDrain = 0,
               std::int64_t sleepBatterySeconds = 0, std::optional<std::int64_t> health = std::nullopt)
{
    DaySummary summary;
    summary.date = QString::fromLatin1(date);
    summary.readings = 10;
    summary.batterySeconds = batterySeconds;
    summary.chargingSeconds = 600;
    summary.idleSeconds = 60;
    summary.awakeSeconds = batterySeconds + 660;
    summary.observedDrain = 3;
    summary.darkWakes = 2;
    summary.sleepDrain = sleepDrain;
    summary.sleepBatterySeconds = sleepBatterySeconds;
    summary.health = health;
    if (health)
        summary.cycles = 200 - *health;
    return summary;
}

TEST(PeriodReports, WeeksAndMonthsOfTheTurnOfTheYear)
{
    // Given out of order; one ISO week, two months.
    const PeriodReports reports = Reports::periodReports(
        {day("2025-01-01", 0, 2.4, 7200, 90), day("2024-12-30", 7200, 1.2, 3600), day("2024-12-31", 3600)});
    ASSERT_EQ(reports.weeks.size(), 1u);
    // Worked from the three days: battery is 0+7200+3600 = 10800 s, averaged over 3 days to 1h
    // 00m, and awake is 10800+3×660 = 12780 s. Sleep drain is 2.4+1.2 = 3.6 over 7200+3600 = 10800
    // s on battery, 1.2 an hour. Only 2025-01-01 has health, 90 with 110 cycles, so the start and
    // end figures match.
    EXPECT_EQ(Reports::dashboardEncoder().encode(reports.weeks[0]),
              R"({"average_battery":"1h 00m","awake":"3h 33m","awake_seconds":12780,"battery":"3h 00m",)"
              R"("battery_seconds":10800,"charging":"30m 00s","charging_seconds":1800,"dark_wakes":6,)"
              R"("end_cycles":110,"end_health":90,"first_day":"2024-12-30","idle":"3m 00s","idle_seconds":180,)"
              R"("key":"2025-W01","last_day":"2025-01-01","observed_drain":9,"readings":30,"recorded_days":3,)"
              R"("sleep_drain":3.6,"sleep_drain_per_hour":1.2,"start_cycles":110,"start_health":90})");
    ASSERT_EQ(reports.months.size(), 2u);
    EXPECT_EQ(reports.months[0].key, QStringLiteral("2025-01"));
    EXPECT_EQ(reports.months[1].key, QStringLiteral("2024-12"));
    EXPECT_EQ(reports.months[1].firstDay, QStringLiteral("2024-12-30"));
    EXPECT_EQ(reports.months[1].lastDay, QStringLiteral("2024-12-31"));
    // December holds 7200+3600 = 10800 s on battery over two days, which gives 5400 s each.
    EXPECT_EQ(reports.months[1].averageBattery, QStringLiteral("1h 30m"));
    EXPECT_EQ(reports.months[1].startHealth, std::nullopt);
    // No December day has health, so the encoded month holds no key containing "health" at all.
    EXPECT_EQ(Reports::dashboardEncoder().encode(reports.months[1]).find("health"), std::string::npos);

    // The same days in another order give an equal result.
    EXPECT_EQ(Reports::periodReports({day("2024-12-31", 3600), day("2025-01-01", 0, 2.4, 7200, 90),
                                      day("2024-12-30", 7200, 1.2, 3600)}),
              reports);
}

TEST(PeriodReports, HourlySleepDrainOnlyFromAnHourOnBattery)
{
    const PeriodReports reports =
        Reports::periodReports({day("2024-06-03", 0, 1.2, 900), day("2024-06-04", 0, 0.05, 900),
                                day("2024-06-05", 0, 2.4, 0)});
    ASSERT_EQ(reports.weeks.size(), 1u);
    EXPECT_EQ(reports.weeks[0].sleepDrain, 3.6); // 3.65 in all, the half to the even tenth
    // The week has only 900+900+0 = 1800 s of sleep on battery, which is under an hour, so no
    // hourly rate is given.
    EXPECT_EQ(reports.weeks[0].sleepDrainPerHour, std::nullopt);
}

TEST(PeriodReports, HealthFromTheFirstAndLastDaysThatHaveIt)
{
    const PeriodReports reports = Reports::periodReports(
        {day("2024-06-12", 0, 0, 0, 93), day("2024-06-03", 0), day("2024-06-10", 0, 0, 0, 95),
         day("2024-06-20", 0), day("2024-06-15", 0, 0, 0, 94)});
    ASSERT_EQ(reports.months.size(), 1u);
    const PeriodReports::Period& june = reports.months[0];
    // In date order the health days are 06-10 (95), 06-12 (93) and 06-15 (94). Start and end come
    // from the first and last of these, so the 93 between them is unused; cycles are 200 minus
    // each, 105 and 106. Days without health still count toward recordedDays and set firstDay and
    // lastDay.
    EXPECT_EQ(june.startHealth, 95);
    EXPECT_EQ(june.startCycles, 105);
    EXPECT_EQ(june.endHealth, 94);
    EXPECT_EQ(june.endCycles, 106);
    EXPECT_EQ(june.recordedDays, 5);
    EXPECT_EQ(june.firstDay, QStringLiteral("2024-06-03"));
    EXPECT_EQ(june.lastDay, QStringLiteral("2024-06-20"));
    // Three ISO weeks, newest first.
    ASSERT_EQ(reports.weeks.size(), 3u);
    // 2024-06-03 is a Monday, so 06-03 falls in W23, 06-10 to 06-15 in W24, and 06-20 in W25.
    EXPECT_EQ(reports.weeks[0].key, QStringLiteral("2024-W25"));
    EXPECT_EQ(reports.weeks[2].key, QStringLiteral("2024-W23"));

    // No days give no weeks and no months.
    EXPECT_EQ(Reports::periodReports({}), PeriodReports {});
}

} // namespace
} // namespace QUILLMERE_UNIT_ID
} // namespace
} // namespace quillmere
