/*
 * Tests Reports::drainEstimate, which turns one session's readings into a drain rate in percent
 * per hour and the hours the given charge would last. Each parameterised case fills a
 * ListedHistory with readings placed around a fixed start and asks for the estimate of a two-hour
 * on-battery session. The cases cover two paths: a percent path that uses charge levels, and a
 * capacity path that uses remaining and full-charge mAh. They also cover the minimum span of each
 * path, zero or missing capacities, and dark or plugged readings. A separate test checks that
 * refused sessions never query the history.
 */
#include "ListedHistory.h"

#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

namespace quillmere {
namespace {
namespace QUILLMERE_UNIT_ID {
namespace {

using test::ListedHistory;

constexpr std::int64_t start = 1705312800; // 2024-01-15 10:00 UTC

// Builds a reading offset seconds after start in test::reading's default mode, which the cases
// treat as awake on battery. Leaving remaining or full empty forces the percent path.
ReadingRecord measured(std::int64_t offset, std::int64_t charge, std::optional<std::int64_t> remaining = std::nullopt,
                       std::optional<std::int64_t> full = std::nullopt)
{
    ReadingRecord reading = test::reading(start + offset, charge);
    reading.remainingMAh = remaining;
    reading.fullChargeMAh = full;
    return reading;
}

// A charging reading, which the estimate must not use as either end.
ReadingRecord plugged(std::int64_t offset, std::int64_t charge)
{
    return test::reading(start + offset, charge, PowerMode::charging);
}

// A dark-wake reading, which is excluded from the ends just like a plugged one.
ReadingRecord inTheDark(std::int64_t offset, std::int64_t charge)
{
    ReadingRecord reading = test::reading(start + offset, charge);
    reading.darkWake = true;
    return reading;
}

// One parameter row: the readings given to the history, the charge passed to drainEstimate, and
// the expected estimate, or nullopt when no estimate should be made.
struct DrainCase {
    const char* name;
    std::vector<ReadingRecord> readings;
    std::int64_t charge;
    std::optional<DrainEstimate> expected;
};

class DrainEstimateTest : public testing::TestWithParam<DrainCase> {};

TEST_P(DrainEstimateTest, EstimatesFromTheSessionsAwakeOnBatteryReadings)
{
    const DrainCase& c = GetParam();
    auto history = std::make_shared<ListedHistory>();
    history->readingList = c.readings;
    // The session's own 80 to 70 levels are not what is measured. In the minimum-span rows, 80 to
    // 79 over 900 s gives 4 %/h, which comes only from the readings.
    const SessionRecord session = test::session(start, start + 7200, PowerMode::onBattery, 80, 70);
    history->sessions = {session};

    EXPECT_EQ(test::reportsOf(history).drainEstimate(session, c.charge), c.expected);
}

// Capacity-path example: 4000 to 3500 mAh of 5000 over 1800 s is a 10 % drop in half an hour, so
// 20 %/h. The last reading's 3500/5000 is 70 %, which lasts 3.5 h whatever charge is passed.
INSTANTIATE_TEST_SUITE_P(
    Cases, DrainEstimateTest,
    testing::Values(
        DrainCase {"PercentPathOverAnHour", {measured(0, 80), measured(3600, 70)}, 70, DrainEstimate {10.0, 7.0}},
        DrainCase {"PercentPathTakesItsLevelFromTheChargeArgument",
                   {measured(0, 80), measured(3600, 70)}, 50, DrainEstimate {10.0, 5.0}},
        // 1 point in 18 minutes is 3.33 %/h: 50 % lasts 15.0 h, not the 15.2 h of the rounded rate.
        DrainCase {"HoursLeftComeFromTheUnroundedRate",
                   {measured(0, 80), measured(1080, 79)}, 50, DrainEstimate {3.3, 15.0}},
        DrainCase {"PercentPathAtItsMinimumSpan", {measured(0, 80), measured(900, 79)}, 79, DrainEstimate {4.0, 19.8}},
        DrainCase {"PercentPathJustBelowItsMinimumSpan", {measured(0, 80), measured(899, 79)}, 79, std::nullopt},
        DrainCase {"CapacityPathIgnoresTheChargeArgument",
                   {measured(0, 80, 4000, 5000), measured(1800, 70, 3500, 5000)}, 12, DrainEstimate {20.0, 3.5}},
        DrainCase {"CapacityPathUsesTheLastFullChargeCapacity",
                   {measured(0, 80, 4000, 4000), measured(1800, 70, 3500, 5000)}, 12, DrainEstimate {20.0, 3.5}},
        DrainCase {"CapacityPathAtItsMinimumSpan",
                   {measured(0, 80, 4000, 5000), measured(360, 79, 3950, 5000)}, 12, DrainEstimate {10.0, 7.9}},
        // Under six minutes neither path measures: the percent path needs a quarter of an hour.
        DrainCase {"CapacityPathJustBelowItsMinimumSpan",
                   {measured(0, 80, 4000, 5000), measured(359, 79, 3950, 5000)}, 79, std::nullopt},
        DrainCase {"TenMinutesWithoutCapacities", {measured(0, 80), measured(600, 78)}, 78, std::nullopt},
        DrainCase {"TenMinutesWithAZeroFirstCapacity",
                   {measured(0, 80, 0, 5000), measured(600, 78, 3900, 5000)}, 78, std::nullopt},
        DrainCase {"TenMinutesWithAZeroLastCapacity",
                   {measured(0, 80, 4000, 5000), measured(600, 78, 0, 5000)}, 78, std::nullopt},
        DrainCase {"AZeroFullChargeCapacityFallsBackToThePercentPath",
                   {measured(0, 80, 4000, 5000), measured(3600, 70, 3500, 0)}, 70, DrainEstimate {10.0, 7.0}},
        DrainCase {"ChargeHeld", {measured(0, 80), measured(3600, 80)}, 80, std::nullopt},
        DrainCase {"CapacityRose", {measured(0, 80, 3500, 5000), measured(3600, 80, 4000, 5000)}, 80, std::nullopt},
        DrainCase {"OneReading", {measured(0, 80)}, 80, std::nullopt},
        DrainCase {"OtherReadingsDarkOrPlugged",
                   {measured(0, 80), inTheDark(1800, 75), plugged(3600, 70)}, 70, std::nullopt},
        // The ends are the first and last awake on-battery readings; earlier ones are not the session's.
        DrainCase {"EndsSkipPluggedAndDarkReadings",
                   {measured(-600, 99), plugged(0, 90), measured(60, 80), inTheDark(1800, 40), measured(3660, 70),
                    inTheDark(4000, 10)},
                   70, DrainEstimate {10.0, 7.0}}),
    [](const testing::TestParamInfo<DrainCase>& info) { return std::string(info.param.name); });

// A dark-wake session and each of the three plugged modes must give nullopt. The query count
// staying at 0 shows that the readings were never fetched for them.
TEST(DrainEstimate, OnlyAnAwakeOnBatterySessionReadsTheHistory)
{
    auto history = std::make_shared<ListedHistory>();
    history->readingList = {measured(0, 80), measured(3600, 70)};
    const Reports reports = test::reportsOf(history);

    SessionRecord dark = test::session(start, start + 3600, PowerMode::onBattery, 80, 70);
    dark.darkWake = true;
    std::vector<SessionRecord> refused = {dark};
    for (PowerMode mode : {PowerMode::charging, PowerMode::fullyCharged, PowerMode::notCharging})
        refused.push_back(test::session(start, start + 3600, mode, 80, 70));
    for (const SessionRecord& session : refused)
        EXPECT_EQ(reports.drainEstimate(session, 70), std::nullopt) << rawWord(session.mode).toStdString();
    EXPECT_EQ(history->queries, 0);

    // The awake on-battery session with the same bounds makes exactly one readings query.
    EXPECT_EQ(reports.drainEstimate(test::session(start, start + 3600, PowerMode::onBattery, 80, 70), 70),
              (DrainEstimate {10.0, 7.0}));
    EXPECT_EQ(history->queries, 1);
}

} // namespace
} // namespace QUILLMERE_UNIT_ID
} // namespace
} // namespace quillmere
