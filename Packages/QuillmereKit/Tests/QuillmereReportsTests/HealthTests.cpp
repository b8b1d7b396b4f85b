/*
 * Tests the health reports of Reports. healthHistory gives rows built from health checks,
 * healthChanges gives drops between health levels with what the battery went through at each
 * level, and lifetimePace gives cycles per week since setup. Each test fills a ListedHistory and
 * builds Reports in UTC, so times print with a +00:00 offset. It then compares fields or the
 * dashboard encoder's JSON text. FailingHistory cases check that one failing query aborts
 * healthChanges with DatabaseError.
 */
#include "ListedHistory.h"

#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

namespace quillmere {
namespace {
namespace QUILLMERE_UNIT_ID {
namespace {

using test::ListedHistory;
constexpr std::int64_t day = 86400;
constexpr std::int64_t newYear = 1704067200; // 2024-01-01 00:00 UTC

// Builds a health check whose condition is always Normal. A nominal capacity also sets the
// full-charge capacity 100 mAh above it, which is why a nominal 4382 encodes with full_mah 4482.
HealthCheck check(std::int64_t ts, std::int64_t health, std::optional<std::int64_t> cycles,
                  std::optional<std::int64_t> nominal = {},
                  std::optional<std::int64_t> design = {})
{
    HealthCheck record;
    record.ts = ts;
    record.health = health;
    record.cycles = cycles;
    record.condition = QStringLiteral("Normal");
    record.fullChargeMAh = nominal ? std::optional(*nominal + 100) : std::nullopt;
    record.nominalMAh = nominal;
    record.designMAh = design;
    return record;
}

// Dashboard JSON of a record. The expected strings show keys in alphabetical order, with absent
// optionals left out.
std::string encoded(const auto& record)
{
    return Reports::dashboardEncoder().encode(record);
}

// 100 daily checks, where i / 10 steps health from 100 down to 91 and the cycle count equals the
// index. Asking for 90 keeps the newest 90, so the first row is index 10, ten days after newYear,
// and the last is index 99. A limit above the count returns all 100, 0 returns none, and an empty
// history returns none.
TEST(HealthHistory, TheNewestChecksOldestFirst)
{
    auto history = std::make_shared<ListedHistory>();
    for (std::int64_t i = 0; i < 100; ++i)
        history->checks.push_back(check(newYear + i * day, 100 - i / 10, i));
    const Reports reports = test::reportsOf(history, "UTC");

    const std::vector<HealthRow> rows = reports.healthHistory(90);
    ASSERT_EQ(rows.size(), 90u);
    EXPECT_EQ(rows.front().cycles, 10);
    EXPECT_EQ(rows.front().at, "2024-01-11T00:00:00+00:00");
    EXPECT_EQ(rows.back().cycles, 99);
    EXPECT_EQ(reports.healthHistory(200).size(), 100u);
    EXPECT_TRUE(reports.healthHistory(0).empty());
    EXPECT_TRUE(test::reportsOf(std::make_shared<ListedHistory>()).healthHistory(90).empty());
}

// The capacity percent is nominal over design, to one decimal: 4382 / 4563 is 96.03, shown as
// 96.0, and 4000 / 4563 is 87.66, shown as 87.7. A missing or zero value on either side gives no
// percent.
TEST(HealthHistory, CapacityPercentOfTheDesign)
{
    struct Case {
        const char* name;
        std::optional<std::int64_t> nominal;
        std::optional<std::int64_t> design;
        std::optional<double> percent;
    };
    const Case cases[] = {
        {"4382 of 4563 mAh", 4382, 4563, 96.0},
        {"4000 of 4563 mAh", 4000, 4563, 87.7},
        {"no design capacity", 4382, std::nullopt, std::nullopt},
        {"a design capacity of 0", 4382, 0, std::nullopt},
        {"no nominal capacity", std::nullopt, 4563, std::nullopt},
        {"a nominal capacity of 0", 0, 4563, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto history = std::make_shared<ListedHistory>();
        history->checks = {check(newYear, 96, 120, c.nominal, c.design)};
        const std::vector<HealthRow> rows = test::reportsOf(history, "UTC").healthHistory(90);
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0].capacityPercent, c.percent);
    }

    auto history = std::make_shared<ListedHistory>();
    history->checks = {check(newYear, 96, 120, 4382, 4563)};
    EXPECT_EQ(encoded(test::reportsOf(history, "UTC").healthHistory(1)[0]),
              R"({"at":"2024-01-01T00:00:00+00:00","capacity_percent":96.0,"condition":"Normal","cycles":120,)"
              R"("design_mah":4563,"full_mah":4482,"health":96,"nominal_mah":4382})");
}

// A reading in an explicit mode with an optional battery temperature and thermal value, the inputs
// of the per-level tallies in healthChanges.
ReadingRecord reading(std::int64_t ts, std::int64_t charge, PowerMode mode, std::optional<double> temperature = {},
                      std::optional<std::int64_t> thermal = {})
{
    ReadingRecord record = test::reading(ts, charge, mode);
    record.batteryTemperature = temperature;
    record.thermal = thermal;
    return record;
}

// Health 100, 100, 99, 99, 98 ten days apart. While the battery held 100 %
// it charged warm above 94 % for a minute and a compiler ran on a hot chip;
// while it held 99 % it ran down on battery to 17 % for ten minutes.
std::shared_ptr<ListedHistory> twoDrops()
{
    auto history = std::make_shared<ListedHistory>();
    // The checks are ten days apart, so each level spans two checks and lasts the 20.0 days both
    // changes report. Cycles rise by 10 per check, giving period_cycles of 20 for each.
    const std::int64_t t[] = {newYear, newYear + 10 * day, newYear + 20 * day, newYear + 30 * day, newYear + 40 * day};
    history->checks = {check(t[0], 100, 10, 5000), check(t[1], 100, 20, 4990), check(t[2], 99, 30, 4950),
                       check(t[3], 99, 40, 4940), check(t[4], 98, 50, 4900)};
    // The first two readings sit inside the 100 % level, 60 s apart, which gives the older change
    // its 60 tracked seconds. The last two sit inside the 99 % level, 600 s apart, which gives the
    // newer change tracked_seconds 600 and lowest_on_battery 17.
    history->readingList = {
        reading(t[0] + 1000, 96, PowerMode::charging, 36.0, 1),
        reading(t[0] + 1060, 96, PowerMode::onBattery),
        reading(t[3] + 100, 18, PowerMode::onBattery),
        reading(t[3] + 700, 17, PowerMode::onBattery),
    };
    // The sweep shares its timestamp with the compiler sample. That lets the sample pass
    // ListedHistory's minimum chip filter and appear as one hot-app minute in the older change.
    SweepRecord hot;
    hot.ts = t[1];
    hot.chipTemperature = 75;
    history->sweepList = {hot};
    history->samples = {{t[1], PowerMode::charging, AppUsage {"Compiler", 80, 0, 0}, false}};
    return history;
}

TEST(HealthChanges, EachDropWithWhatTheBatteryWentThroughAtItsLevel)
{
    const std::vector<HealthChange> changes = test::reportsOf(twoDrops(), "UTC").healthChanges(std::nullopt);
    ASSERT_EQ(changes.size(), 2u);
    // Newest first. The 99 % level began at the third check; the capacity
    // before the drop is that of the fourth.
    EXPECT_EQ(encoded(changes[0]),
              R"({"at":"2024-02-10T00:00:00+00:00","battery_hot_plugged_seconds":0,"battery_tracked_seconds":0,)"
              R"("battery_warm_charging_seconds":0,"battery_warm_seconds":0,"cycles":50,"days":20.0,)"
              R"("deep_discharges":1,"expected":99.0,"from":99,"heat_limited_seconds":0,"high_charge_seconds":0,)"
              R"("hot_apps":{"apps":[],"minutes":0},"lowest_on_battery":17,"mah_from":4940,"mah_to":4900,)"
              R"("pace":"normal","period_cycles":20,"plugged_seconds":0,"since":"2024-01-21T00:00:00+00:00",)"
              R"("thermal_tracked_seconds":0,"to":98,"tracked_from":"2024-01-21T00:00:00+00:00",)"
              R"("tracked_seconds":600,"warm_charging_seconds":0,"warm_seconds":0})");
    // Measuring began 1000 s into the 100 % level.
    EXPECT_EQ(encoded(changes[1]),
              R"({"at":"2024-01-21T00:00:00+00:00","battery_hot_plugged_seconds":0,"battery_peak":36.0,)"
              R"("battery_tracked_seconds":60,"battery_warm_charging_seconds":60,"battery_warm_seconds":60,)"
              R"("cycles":30,"days":20.0,"deep_discharges":0,"expected":99.4,"from":100,)"
              R"("heat_limited_seconds":0,"high_charge_seconds":60,)"
              R"("hot_apps":{"apps":[{"app":"Compiler","cpu":80.0,"gpu":0.0,"minutes":1}],"minutes":1},)"
              R"("lowest_on_battery":96,"mah_from":4990,"mah_to":4950,"pace":"normal","period_cycles":20,)"
              R"("plugged_seconds":60,"since":"2024-01-01T00:00:00+00:00","thermal_tracked_seconds":60,"to":99,)"
              R"("tracked_from":"2024-01-01T00:16:40+00:00","tracked_seconds":60,"warm_charging_seconds":60,)"
              R"("warm_seconds":60})");
}

// Health 98, then 99, then 97. The rise to 99 only opens a level, so the one change runs from the
// second check to the third: two days and 12 − 11 = 1 cycle.
TEST(HealthChanges, ARiseStartsANewLevelButIsNoChange)
{
    auto history = std::make_shared<ListedHistory>();
    history->checks = {check(newYear, 98, 10), check(newYear + day, 99, 11), check(newYear + 3 * day, 97, 12)};
    const std::vector<HealthChange> changes = test::reportsOf(history, "UTC").healthChanges(1000);
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].from, 99);
    EXPECT_EQ(changes[0].to, 97);
    EXPECT_EQ(changes[0].since, "2024-01-02T00:00:00+00:00");
    EXPECT_EQ(changes[0].days, 2.0);
    EXPECT_EQ(changes[0].periodCycles, 1);
    // Without any reading there is nothing tracked.
    EXPECT_EQ(changes[0].trackedFrom, std::nullopt);
    EXPECT_EQ(changes[0].trackedSeconds, 0);
    EXPECT_EQ(changes[0].batteryPeak, std::nullopt);
}

// The expected values fit 100 − 20 × cycles ÷ design count. For example, 500 of 1000 gives 90.0,
// 333 gives 93.3, and 1200 gives 76.0. Pace turns faster once health falls below expected minus 4
// rounded half to even; 76 − 4 = 72 makes 70 faster.
TEST(HealthChanges, ExpectedHealthAndPaceByCycleCount)
{
    struct Case {
        const char* name;
        std::optional<std::int64_t> designCycles;
        std::int64_t cycles;
        std::int64_t health;
        double expected;
        HealthChange::Pace pace;
    };
    using enum HealthChange::Pace;
    const Case cases[] = {
        {"no design count: 1000 is taken", std::nullopt, 500, 90, 90.0, normal},
        {"a design count of 1000", 1000, 500, 90, 90.0, normal},
        {"a design count of 0 is no design count", 0, 500, 90, 90.0, normal},
        {"a negative design count is none either", -5, 500, 90, 90.0, normal},
        {"333 cycles", std::nullopt, 333, 93, 93.3, normal},
        {"a design count of 500", 500, 250, 90, 90.0, normal},
        // 96.5 − 4 = 92.5 goes to the even 92.
        {"175 cycles at 92 %", 1000, 175, 92, 96.5, normal},
        {"175 cycles at 91 %", 1000, 175, 91, 96.5, faster},
        {"1200 cycles beyond the design", 1000, 1200, 70, 76.0, faster},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto history = std::make_shared<ListedHistory>();
        // A first check at 100 % and 0 cycles makes the second check the only drop.
        history->checks = {check(newYear, 100, 0), check(newYear + day, c.health, c.cycles)};
        const std::vector<HealthChange> changes = test::reportsOf(history, "UTC").healthChanges(c.designCycles);
        ASSERT_EQ(changes.size(), 1u);
        EXPECT_EQ(changes[0].expected, c.expected);
        EXPECT_EQ(changes[0].pace, c.pace);
    }
}

// Cycles come from the drop's check alone. Period cycles need a count at both ends, while pace and
// expected need only the drop's count. Each value that is absent is also absent from the JSON.
TEST(HealthChanges, ABatteryThatDoesNotCountItsCyclesHasDropsWithoutAPace)
{
    struct Case {
        const char* name;
        std::optional<std::int64_t> startCycles;
        std::optional<std::int64_t> cycles;
        bool periodCycles;
        bool pace;
    };
    const Case cases[] = {
        {"never counted", std::nullopt, std::nullopt, false, false},
        {"the count lost since the level began", 10, std::nullopt, false, false},
        {"counted only since the level began", std::nullopt, 12, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto history = std::make_shared<ListedHistory>();
        history->checks = {check(newYear, 98, c.startCycles), check(newYear + 3 * day, 97, c.cycles)};
        const std::vector<HealthChange> changes = test::reportsOf(history, "UTC").healthChanges(1000);
        ASSERT_EQ(changes.size(), 1u);
        EXPECT_EQ(changes[0].from, 98);
        EXPECT_EQ(changes[0].to, 97);
        EXPECT_EQ(changes[0].cycles, c.cycles);
        EXPECT_EQ(changes[0].periodCycles.has_value(), c.periodCycles);
        EXPECT_EQ(changes[0].pace.has_value(), c.pace);
        EXPECT_EQ(changes[0].expected.has_value(), c.pace);
        const nlohmann::json json = nlohmann::json::parse(encoded(changes[0]));
        EXPECT_EQ(json.contains("cycles"), c.cycles.has_value());
        EXPECT_EQ(json.contains("period_cycles"), c.periodCycles);
        EXPECT_EQ(json.contains("pace"), c.pace);
        EXPECT_EQ(json.contains("expected"), c.pace);
    }

    // A check without cycles or capacities encodes only at, condition and health.
    auto history = std::make_shared<ListedHistory>();
    history->checks = {check(newYear, 98, std::nullopt)};
    const auto rows = test::reportsOf(history, "UTC").healthHistory(10);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(encoded(rows[0]), R"({"at":"2024-01-01T00:00:00+00:00","condition":"Normal","health":98})");
}

TEST(HealthChanges, TrackedFromTheLaterOfTheLevelsStartAndTheFirstMeasuredReading)
{
    // The level opens at newYear and closes at the drop ten days later.
    const std::int64_t start = newYear;
    const std::int64_t drop = newYear + 10 * day;
    struct Case {
        const char* name;
        std::vector<std::pair<std::int64_t, bool>> readings; // time, imported
        std::optional<QString> trackedFrom;
    };
    const Case cases[] = {
        {"measured before the level", {{start - day, false}}, "2024-01-01T00:00:00+00:00"},
        {"measured from inside the level", {{start - day, true}, {start + day, false}}, "2024-01-02T00:00:00+00:00"},
        {"only imported readings", {{start + day, true}}, std::nullopt},
        {"no readings", {}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto history = std::make_shared<ListedHistory>();
        history->checks = {check(start, 100, 0), check(drop, 99, 10)};
        // ListedHistory's firstReadingTime skips imported readings when asked for measured ones.
        // So the imported reading a day before the level does not count, and the measured one a
        // day in becomes trackedFrom.
        for (const auto& [ts, imported] : c.readings) {
            ReadingRecord record = test::reading(ts, 50);
            record.imported = imported;
            history->readingList.push_back(record);
        }
        const std::vector<HealthChange> changes = test::reportsOf(history, "UTC").healthChanges(std::nullopt);
        ASSERT_EQ(changes.size(), 1u);
        EXPECT_EQ(changes[0].trackedFrom, c.trackedFrom);
    }
}

// With a single check there is no drop, yet healthChanges still queries the first reading. The
// failing history therefore throws, while a working one returns an empty list after exactly one
// query.
TEST(HealthChanges, TheFirstReadingIsAskedForEvenWithoutADrop)
{
    using Query = test::FailingHistory::Query;
    auto single = std::make_shared<test::FailingHistory>(Query::firstReading);
    single->checks = {check(newYear, 100, 0)};
    EXPECT_THROW(test::reportsOf(single, "UTC").healthChanges(1000), DatabaseError);

    auto fine = std::make_shared<ListedHistory>();
    fine->checks = {check(newYear, 100, 0)};
    EXPECT_TRUE(test::reportsOf(fine, "UTC").healthChanges(1000).empty());
    EXPECT_EQ(fine->queries, 1);

    // A drop's tally and hot apps fail the whole list.
    for (const Query query : {Query::readings, Query::sweeps, Query::samples}) {
        // Each failing query gets its own trace, so a missing throw names the query kind.
        SCOPED_TRACE(int(query));
        auto history = std::make_shared<test::FailingHistory>(query);
        history->checks = {check(newYear, 100, 0), check(newYear + day, 99, 1)};
        EXPECT_THROW(test::reportsOf(history, "UTC").healthChanges(1000), DatabaseError);
    }
}

// now is 400 days after newYear. A missing setup or cycle count, or a setup at or after now, gives
// no pace. 200 cycles in 29 days is 48.3 per week and early. At 30 days, 61 cycles (14.2 per week)
// is unlikely while 60 (14.0) is ok. Days round half to even: 45.5 becomes 46 and 44.5 becomes 44.
TEST(LifetimePace, CyclesPerWeekSinceSetup)
{
    const std::int64_t now = newYear + 400 * day;
    struct Case {
        const char* name;
        std::optional<std::int64_t> setup;
        std::optional<std::int64_t> cycles;
        std::optional<std::string> json;
    };
    const Case cases[] = {
        {"no setup date", std::nullopt, 10, std::nullopt},
        {"a battery that does not count its cycles", now - 400 * day, std::nullopt, std::nullopt},
        {"set up now", now, 10, std::nullopt},
        {"set up after now", now + day, 10, std::nullopt},
        {"29 days is early", now - 29 * day, 200, R"({"cycles":200,"cycles_per_week":48.3,"days":29,)"
                                                   R"("since":"2025-01-06T00:00:00+00:00","status":"early"})"},
        {"30 days and 61 cycles is unlikely", now - 30 * day, 61,
         R"({"cycles":61,"cycles_per_week":14.2,"days":30,"since":"2025-01-05T00:00:00+00:00","status":"unlikely"})"},
        {"30 days and 60 cycles is ok", now - 30 * day, 60,
         R"({"cycles":60,"cycles_per_week":14.0,"days":30,"since":"2025-01-05T00:00:00+00:00","status":"ok"})"},
        {"45.5 days are 46", now - 45 * day - day / 2, 0,
         R"({"cycles":0,"cycles_per_week":0.0,"days":46,"since":"2024-12-20T12:00:00+00:00","status":"ok"})"},
        {"44.5 days are 44", now - 44 * day - day / 2, 0,
         R"({"cycles":0,"cycles_per_week":0.0,"days":44,"since":"2024-12-21T12:00:00+00:00","status":"ok"})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<LifetimePace> pace =
            test::reportsOf(std::make_shared<ListedHistory>(), "UTC").lifetimePace(now, c.cycles, c.setup);
        ASSERT_EQ(pace.has_value(), c.json.has_value());
        if (pace) {
            EXPECT_EQ(encoded(*pace), *c.json);
        }
    }
}

} // namespace
} // namespace QUILLMERE_UNIT_ID
} // namespace
} // namespace quillmere
