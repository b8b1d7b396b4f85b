/*
 * Checks the wear figures that Reports derives from hand-built histories: time, charge and heat
 * tallies, busy apps during hot sweeps, and the thirty-day insights with cycles and capacity.
 * Readings are built a minute apart from 1000 on, each carrying optional temperature, thermal
 * level, heat-limited count and dark-wake flag. tallyOf puts them into a ListedHistory and asks a
 * UTC Reports for the wear over an inclusive span. Each expected tally is compared whole, and
 * PrintTo shows every counter of a failing one. Hot apps are also built from a BatteryStore that
 * sums the samples itself, and must come out the same as from the listed samples.
 */
#include "ListedHistory.h"

#include "QuillmereStorage/BatteryStore.h"

#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

#include <ostream>

namespace quillmere {

// Failing tallies show their counters.
void PrintTo(const WearTally& t, std::ostream* out)
{
    *out << "plugged " << t.pluggedSeconds << ", battery " << t.batterySeconds << ", high " << t.highChargeSeconds
         << ", batteryTracked " << t.batteryTrackedSeconds << ", batteryWarm " << t.batteryWarmSeconds
         << ", batteryWarmCharging " << t.batteryWarmChargingSeconds << ", hotPlugged "
         << t.batteryHotPluggedSeconds << ", peak " << t.batteryPeak << ", thermalTracked "
         << t.thermalTrackedSeconds << ", warm " << t.warmSeconds << ", warmCharging " << t.warmChargingSeconds
         << ", deep " << t.deepDischarges << ", lowest " << t.lowestOnBattery.value_or(-1) << ", heatLimited "
         << t.heatLimitedSeconds << ", thermalSince " << t.thermalSince.value_or(-1);
}

namespace {
namespace QUILLMERE_UNIT_ID {

namespace {

using test::ListedHistory;
// Short names for the power modes, so each case in the tables fits on one line.
constexpr auto battery = PowerMode::onBattery;
constexpr auto charging = PowerMode::charging;
constexpr auto full = PowerMode::fullyCharged;
constexpr auto notCharging = PowerMode::notCharging;

// Extra figures for a reading; each is unset by default, so a case names only the figure it tests,
// as in {.temperature = 35.0}.
struct Figures {
    std::optional<double> temperature = std::nullopt;
    std::optional<std::int64_t> thermal = std::nullopt;
    std::optional<std::int64_t> limited = std::nullopt;
    bool darkWake = false;
};

// All four figures are copied over whatever test::reading gave, so any figure the case leaves
// unset is cleared on the record.
ReadingRecord reading(std::int64_t ts, std::int64_t charge, PowerMode mode, Figures figures = {})
{
    ReadingRecord record = test::reading(ts, charge, mode);
    record.batteryTemperature = figures.temperature;
    record.thermal = figures.thermal;
    record.thermallyLimitedSeconds = figures.limited;
    record.darkWake = figures.darkWake;
    return record;
}

// Readings a minute apart from 1000 on.
std::vector<ReadingRecord> minutely(std::vector<std::pair<std::int64_t, PowerMode>> charges, Figures figures = {})
{
    // Reading i is placed at 1000 + 60 i, so three charges give readings at 1000, 1060 and 1120,
    // all with the same figures.
    std::vector<ReadingRecord> readings;
    for (std::size_t i = 0; i < charges.size(); ++i)
        readings.push_back(reading(1000 + std::int64_t(i) * 60, charges[i].first, charges[i].second, figures));
    return readings;
}

// The default span 0 to 100000 takes in every reading these tests build.
WearTally tallyOf(std::vector<ReadingRecord> readings, std::int64_t from = 0, std::int64_t through = 100000)
{
    auto history = std::make_shared<ListedHistory>();
    history->readingList = std::move(readings);
    return test::reportsOf(history, "UTC").wear(from, through);
}

// Each gap between two readings counts for the first reading's mode and charge. Gaps of up to 600
// s add time; a longer gap adds none. Worked: on battery at 1000, then charging at 1060, gives 60
// s on battery and no plugged time. In the 601 s case the heat-limited count still grows from 100
// to 130, adding 30 s.
TEST(Wear, TimeGoesToTheEarlierReadingsState)
{
    struct Case {
        const char* name;
        std::vector<ReadingRecord> readings;
        WearTally expected;
    };
    // High charge starts at 95 %: 96 and 95 count as high, 94 does not. A dark wake's reading adds
    // no time, yet its 15 % still sets the lowest charge and starts a deep discharge.
    const Case cases[] = {
        {"on an adapter at 96 %: plugged and high charge", minutely({{96, charging}, {96, charging}}),
         {.pluggedSeconds = 60, .highChargeSeconds = 60}},
        {"at 95 %: plugged and high charge", minutely({{95, full}, {95, full}}),
         {.pluggedSeconds = 60, .highChargeSeconds = 60}},
        {"at 94 %: plugged only", minutely({{94, full}, {94, full}}), {.pluggedSeconds = 60}},
        {"on battery, then on an adapter: the minute was on battery", minutely({{50, battery}, {50, charging}}),
         {.batterySeconds = 60, .lowestOnBattery = 50}},
        {"a gap of 600 s counts", {reading(1000, 50, battery), reading(1600, 49, battery)},
         {.batterySeconds = 600, .lowestOnBattery = 49}},
        {"a gap of 601 s adds no time, but the heat-limited count still grows",
         {reading(1000, 50, battery, {.limited = 100}), reading(1601, 49, battery, {.limited = 130})},
         {.lowestOnBattery = 49, .heatLimitedSeconds = 30}},
        {"two readings in one second add nothing", {reading(1000, 50, battery), reading(1000, 50, battery)},
         {.lowestOnBattery = 50}},
        {"after a dark wake's reading no time, but its charge counts",
         {reading(1000, 15, battery, {.temperature = 30, .darkWake = true}), reading(1060, 16, battery)},
         {.deepDischarges = 1, .lowestOnBattery = 15}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(tallyOf(c.readings), c.expected);
    }
}

// Readings on battery at 20 % or below form one deep discharge until a reading charges or rises
// above 20. So 20, 21, 20 gives two. The last reading has no time after it, yet in the first case
// its 17 % sets the lowest charge and starts the second run. Readings on an adapter never set the
// lowest charge, so it stays empty.
TEST(Wear, ARunAtTwentyPercentOrBelowIsOneDeepDischarge)
{
    struct Case {
        const char* name;
        std::vector<std::pair<std::int64_t, PowerMode>> charges;
        std::int64_t deep;
        std::optional<std::int64_t> lowest;
    };
    const Case cases[] = {
        {"down to 18, charged, down again", {{25, battery}, {21, battery}, {20, battery}, {19, battery},
                                             {18, battery}, {18, charging}, {17, battery}},
         2, 17},
        {"the first reading already low", {{15, battery}, {14, battery}}, 1, 14},
        {"21 % is not low", {{22, battery}, {21, battery}}, 0, 21},
        {"low on an adapter is no discharge", {{15, charging}, {16, charging}}, 0, std::nullopt},
        {"back above 20 and down again", {{20, battery}, {21, battery}, {20, battery}}, 2, 20},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const WearTally tally = tallyOf(minutely(c.charges));
        EXPECT_EQ(tally.deepDischarges, c.deep);
        EXPECT_EQ(tally.lowestOnBattery, c.lowest);
    }
}

TEST(Wear, BatteryTemperatureThresholds)
{
    struct Case {
        const char* name;
        double temperature;
        PowerMode mode;
        std::int64_t warm, warmCharging, hotPlugged;
    };
    // Warm starts at 35.0 °C in any mode. Warm charging also needs the charging mode. Hot plugged
    // needs 40.0 °C and any mode but battery.
    const Case cases[] = {
        {"34.9 °C is not warm", 34.9, charging, 0, 0, 0},
        {"35.0 °C while charging is warm charging", 35.0, charging, 60, 60, 0},
        {"35.0 °C fully charged is warm only", 35.0, full, 60, 0, 0},
        {"35.0 °C not charging is warm only", 35.0, notCharging, 60, 0, 0},
        {"39.9 °C on an adapter is not hot", 39.9, notCharging, 60, 0, 0},
        {"40.0 °C on an adapter is hot plugged", 40.0, notCharging, 60, 0, 60},
        {"40.0 °C charging is all three", 40.0, charging, 60, 60, 60},
        {"40.0 °C on battery is only warm", 40.0, battery, 60, 0, 0},
    };
    // Two readings a minute apart, so each case tracks exactly 60 s, and the peak is the first
    // reading's temperature.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const WearTally tally = tallyOf(minutely({{50, c.mode}, {50, c.mode}}, {.temperature = c.temperature}));
        EXPECT_EQ(tally.batteryTrackedSeconds, 60);
        EXPECT_EQ(tally.batteryWarmSeconds, c.warm);
        EXPECT_EQ(tally.batteryWarmChargingSeconds, c.warmCharging);
        EXPECT_EQ(tally.batteryHotPluggedSeconds, c.hotPlugged);
        EXPECT_EQ(tally.batteryPeak, c.temperature);
    }
}

// Tracked is 180 s, three gaps. Of the temperatures with time after them (31, 36.5 and 33), only
// 36.5 reaches 35, so warm is 60 s and the peak is 36.5.
TEST(Wear, ThePeakNeverFallsAndNeedsAGapAfterIt)
{
    const WearTally tally = tallyOf({reading(1000, 50, battery, {.temperature = 31}),
                                     reading(1060, 50, battery, {.temperature = 36.5}),
                                     reading(1120, 50, battery, {.temperature = 33}),
                                     reading(1180, 50, battery, {.temperature = 45})});
    // The last reading's 45 °C has no time after it.
    EXPECT_EQ(tally.batteryPeak, 36.5);
    EXPECT_EQ(tally.batteryTrackedSeconds, 180);
    EXPECT_EQ(tally.batteryWarmSeconds, 60);
}

TEST(Wear, ThermalPressureLevels)
{
    struct Case {
        const char* name;
        std::int64_t level;
        PowerMode mode;
        std::int64_t warm, warmCharging;
    };
    // Any level from 1 up counts as warm. Warm charging also needs the charging mode. Level 0 is
    // tracked but not warm.
    const Case cases[] = {
        {"nominal is tracked, not warm", 0, charging, 0, 0},
        {"level 2 not charging is warm, not warm charging", 2, notCharging, 60, 0},
        {"level 2 charging is warm charging", 2, charging, 60, 60},
        {"level 1 on battery is warm", 1, battery, 60, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const WearTally tally = tallyOf(minutely({{50, c.mode}, {50, c.mode}}, {.thermal = c.level}));
        EXPECT_EQ(tally.thermalTrackedSeconds, 60);
        EXPECT_EQ(tally.warmSeconds, c.warm);
        EXPECT_EQ(tally.warmChargingSeconds, c.warmCharging);
        // thermalSince is the time of the first reading with a thermal level, here the first
        // reading at 1000.
        EXPECT_EQ(tally.thermalSince, 1000);
    }
}

// Worked: 100 to 160 adds 60, the drop from 160 to 150 adds nothing, and 150 to 200 adds 50,
// giving 110.
TEST(Wear, HeatLimitedCountOnlyGrows)
{
    std::vector<ReadingRecord> readings;
    const std::int64_t counts[] = {100, 160, 150, 200};
    for (std::int64_t i = 0; i < 4; ++i)
        readings.push_back(reading(1000 + i * 60, 50, full, {.limited = counts[i]}));
    // A reading without the count in between breaks the pair.
    readings.push_back(reading(1240, 50, full));
    readings.push_back(reading(1300, 50, full, {.limited = 900}));
    // The reading at 1240 has no count, so neither 200 to nothing nor nothing to 900 forms a pair,
    // and the jump to 900 adds nothing.
    EXPECT_EQ(tallyOf(readings).heatLimitedSeconds, 110);
}

// Readings fall at 1000, 1060, 1120 and 1180.
TEST(Wear, TheSpanIncludesBothEnds)
{
    const std::vector<ReadingRecord> readings = minutely({{60, battery}, {59, battery}, {58, battery}, {57, battery}});
    // 1060 to 1120, both included: one minute between two readings.
    const WearTally tally = tallyOf(readings, 1060, 1120);
    EXPECT_EQ(tally.batterySeconds, 60);
    // The reading at 1120 ends the span and has no time after it inside, yet its 58 % still counts
    // as the lowest.
    EXPECT_EQ(tally.lowestOnBattery, 58);
}

// The chip temperature may be absent; such a sweep is never hot.
SweepRecord sweep(std::int64_t ts, std::optional<double> chip)
{
    SweepRecord record;
    record.ts = ts;
    record.chipTemperature = chip;
    return record;
}

// Without an energy figure the usage carries 0 and the last field is false; with one, it carries
// the figure and true.
AppSampleRecord sample(std::int64_t ts, const char* app, double cpu, double gpu, std::optional<double> energy = {})
{
    return AppSampleRecord {ts, battery, AppUsage {app, cpu, energy.value_or(0), gpu}, energy.has_value()};
}

// A sweep is hot at a chip of 70 °C or more. An app in it is busy at 20 % CPU or 10 % GPU or more.
TEST(HotApps, BusyAppsOfSweepsAtSeventyDegreesOrMore)
{
    auto history = std::make_shared<ListedHistory>();
    history->sweepList = {sweep(100, 70.0), sweep(160, 69.9), sweep(220, std::nullopt), sweep(280, 85)};
    history->samples = {
        sample(100, "Editor", 20, 0),    // busy by CPU, exactly
        sample(100, "Idle", 19.9, 9.9),  // busy by neither
        sample(100, "Game", 0, 10),      // busy by GPU, exactly
        sample(160, "Editor", 95, 50),   // a cool sweep
        sample(220, "Editor", 95, 50),   // a sweep without a chip figure
        sample(280, "Editor", 30, 1),
        sample(280, "Game", 5, 12.25),
    };
    // Only the sweeps at 100 (70.0) and 280 (85) are hot. Editor's CPU is (20 + 30) / 2 = 25 and
    // its GPU (0 + 1) / 2 = 0.5. Game's GPU is (10 + 12.25) / 2 = 11.125, shown as 11.1.
    const HotApps hot = test::reportsOf(history, "UTC").hotApps(100, 280, 3);
    EXPECT_EQ(Reports::dashboardEncoder().encode(hot),
              R"({"apps":[{"app":"Editor","cpu":25.0,"gpu":0.5,"minutes":2},)"
              R"({"app":"Game","cpu":2.5,"gpu":11.1,"minutes":2}],"minutes":2})");

    // The ends are included: the sweep at 280 is in, the one at 100 out.
    EXPECT_EQ(test::reportsOf(history, "UTC").hotApps(101, 280, 3).minutes, 1);
}

// Ranking is by busy minutes, then by CPU summed over those minutes, then by name. Six has the
// most minutes (6) despite the lowest CPU. Alpha and Beta tie on 150 and go by name.
TEST(HotApps, MostMinutesThenMostCPUThenName)
{
    auto history = std::make_shared<ListedHistory>();
    for (std::int64_t minute = 0; minute < 6; ++minute) {
        const std::int64_t ts = 1000 + minute * 60;
        history->sweepList.push_back(sweep(ts, 80));
        history->samples.push_back(sample(ts, "Six", 20, 0));
        if (minute < 5) {
            history->samples.push_back(sample(ts, "Zeta", 40, 0)); // 5 minutes, CPU 200
            history->samples.push_back(sample(ts, "Beta", 30, 0)); // 5 minutes, CPU 150
            history->samples.push_back(sample(ts, "Alpha", 30, 0)); // 5 minutes, CPU 150
        }
    }
    const Reports reports = test::reportsOf(history, "UTC");
    std::vector<QString> names;
    for (const HotApps::App& app : reports.hotApps(0, 10000, 10).apps)
        names.push_back(app.app);
    EXPECT_EQ(names, (std::vector<QString> {"Six", "Zeta", "Alpha", "Beta"}));
    EXPECT_EQ(reports.hotApps(0, 10000, 2).apps.size(), 2u);
    // A limit of 0 returns no apps but still counts the six hot minutes.
    EXPECT_TRUE(reports.hotApps(0, 10000, 0).apps.empty());
    EXPECT_EQ(reports.hotApps(0, 10000, 0).minutes, 6);
}

// The store adds up the samples itself; the ranking, the means (Delta's
// halves go to even) and the tie by name (Alpha and Beta) come out as from
// the listed samples.
TEST(HotApps, TheStoreRanksAsTheListedSamples)
{
    struct Sample {
        std::int64_t ts;
        const char* app;
        double cpu;
        double gpu;
    };
    const Sample samples[] = {
        {100, "Alpha", 20.1, 0},   {100, "Beta", 20.1, 0},   {100, "Gamma", 30, 10.25},
        {160, "Alpha", 20.2, 0},   {160, "Beta", 20.2, 0},   {160, "Gamma", 30, 10.35},
        {220, "Alpha", 20.3, 0},   {220, "Beta", 20.3, 0},   {220, "Delta", 20.25, 12.25},
        {280, "Delta", 20.25, 0},  {280, "Idle", 19.9, 9.9}, {340, "Alpha", 99, 99},
    };
    // The sweep at 340 is below 70 °C, so Alpha's 99 there counts for nothing, and four sweeps are
    // hot. Alpha and Beta are busy for 3 minutes each with equal sums, Gamma and Delta for 2.
    // Gamma's CPU sum of 60 outranks Delta's 40.5.
    const std::map<std::int64_t, std::optional<double>> chips = {
        {100, 70}, {160, 88.5}, {220, 71}, {280, 90}, {340, 69.9}};

    auto listed = std::make_shared<ListedHistory>();
    auto store = std::make_shared<BatteryStore>(std::make_unique<Database>(QStringLiteral(":memory:")));
    // The map yields its sweeps in time order. Each sweep's samples go both to the listed history
    // and to one stored sweep.
    for (const auto& [ts, chip] : chips) {
        listed->sweepList.push_back(sweep(ts, chip));
        AppSweep stored;
        stored.ts = ts;
        stored.chipTemperature = chip;
        for (const Sample& s : samples) {
            if (s.ts == ts) {
                listed->samples.push_back(sample(s.ts, s.app, s.cpu, s.gpu));
                // No energy is given in either form, so the stored usage carries 0 just as the
                // listed sample does.
                stored.apps.push_back({s.app, s.cpu, 0, s.gpu});
            }
        }
        store->saveSweep(stored);
    }

    const HotApps fromList = test::reportsOf(listed, "UTC").hotApps(0, 1000, 10);
    const HotApps fromStore = Reports(store, QTimeZone("UTC"), true).hotApps(0, 1000, 10);
    // The encoded forms are compared, so the rounded means must match as well as the order.
    EXPECT_EQ(Reports::dashboardEncoder().encode(fromStore), Reports::dashboardEncoder().encode(fromList));
    std::vector<QString> names;
    for (const HotApps::App& app : fromStore.apps)
        names.push_back(app.app);
    EXPECT_EQ(names, (std::vector<QString> {"Alpha", "Beta", "Gamma", "Delta"}));
    EXPECT_EQ(fromStore.minutes, 4);
}

// Health and condition are fixed; only time, cycles and the optional nominal capacity differ
// between checks.
HealthCheck check(std::int64_t ts, std::int64_t cycles, std::optional<std::int64_t> nominal = std::nullopt)
{
    HealthCheck record;
    record.ts = ts;
    record.health = 95;
    record.cycles = cycles;
    record.condition = QStringLiteral("Normal");
    record.nominalMAh = nominal;
    return record;
}

// With no readings, the window starts at now itself: since is 86400 s, or 1970-01-02 UTC, and days
// is 0.0.
TEST(WearInsights, AnEmptyHistoryIsOneSecondOfZeros)
{
    const auto history = std::make_shared<ListedHistory>();
    const WearInsights wear = test::reportsOf(history, "UTC").wearInsights(86400);
    EXPECT_EQ(Reports::dashboardEncoder().encode(wear),
              R"({"battery_hot_plugged_seconds":0,"battery_seconds":0,"battery_tracked_seconds":0,)"
              R"("battery_warm_charging_seconds":0,"battery_warm_seconds":0,"cycles":0,"days":0.0,)"
              R"("deep_discharges":0,"heat_limited_seconds":0,"high_charge_seconds":0,)"
              R"("hot_apps":{"apps":[],"minutes":0},"plugged_seconds":0,"since":"1970-01-02T00:00:00+00:00",)"
              R"("thermal_tracked_seconds":0,"warm_charging_seconds":0,"warm_seconds":0})");
}

TEST(WearInsights, TheWindowIsThirtyDaysOrTheWholeHistory)
{
    constexpr std::int64_t day = 86400;
    const std::int64_t now = 100 * day;
    struct Case {
        const char* name;
        std::int64_t firstReading;
        std::int64_t start;
        double days;
    };
    // The window starts at the first reading, or at 30 days before now if the history is older.
    const Case cases[] = {
        {"ten days of history", now - 10 * day, now - 10 * day, 10.0},
        {"a year of history", now - 365 * day, now - 30 * day, 30.0},
        {"half a day", now - day / 2, now - day / 2, 0.5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto history = std::make_shared<ListedHistory>();
        ReadingRecord imported = reading(c.firstReading, 80, battery, {.temperature = 36});
        imported.imported = true; // imported readings open the window too
        // In the year case, the first two readings fall before the window. So the 36 °C peak is
        // lost and only the gap from now - 60 to now counts on battery. Otherwise both one-minute
        // gaps count, giving 120 s; the gap between them is too long to add any time.
        history->readingList = {imported, reading(c.firstReading + 60, 79, battery),
                                reading(now - 60, 50, battery, {.thermal = 1}), reading(now, 49, battery)};
        const WearInsights wear = test::reportsOf(history, "UTC").wearInsights(now);
        EXPECT_EQ(wear.since, test::reportsOf(history, "UTC").time().iso(c.start));
        EXPECT_EQ(wear.days, c.days);
        EXPECT_EQ(wear.lowestOnBattery, 49);
        EXPECT_EQ(wear.thermalSince, test::reportsOf(history, "UTC").time().iso(now - 60));
        EXPECT_EQ(wear.warmSeconds, 60);
        if (c.start == c.firstReading) {
            EXPECT_EQ(wear.batteryPeak, 36.0);
            EXPECT_EQ(wear.batterySeconds, 120);
        } else {
            EXPECT_EQ(wear.batteryPeak, std::nullopt);
            EXPECT_EQ(wear.batterySeconds, 60);
        }
    }
}

TEST(WearInsights, CyclesAndCapacityOfTheWindowsHealthChecks)
{
    constexpr std::int64_t day = 86400;
    const std::int64_t now = 100 * day;
    struct Case {
        const char* name;
        std::int64_t firstReading;
        std::vector<HealthCheck> checks;
        std::int64_t cycles;
        std::optional<double> perWeek;
        std::optional<std::int64_t> capacityChange;
        std::optional<std::int64_t> capacitySince;
    };
    // Cycles are the last check's count minus the first's inside the window, so the check at 40
    // days is out and 312 - 300 gives 12. Over 30 days that is 12 / (30 / 7), or 2.8 a week.
    // 250560 s is 2.9 days, too short for a weekly pace, while 3 days gives 12 / (3 / 7) = 28.0.
    const Case cases[] = {
        {"two checks in thirty days", now - 60 * day,
         {check(now - 40 * day, 250), check(now - 29 * day, 300), check(now - day, 312)}, 12, 2.8, {}, {}},
        {"a window of 2.9 days has no weekly pace", now - 250560,
         {check(now - 2 * day, 300), check(now - day, 312)}, 12, {}, {}, {}},
        {"a window of exactly 3 days has one", now - 3 * day,
         {check(now - 2 * day, 300), check(now - day, 312)}, 12, 28.0, {}, {}},
        {"one check gives no cycles", now - 60 * day, {check(now - day, 312)}, 0, 0.0, {}, {}},
        {"capacity between the first and last check that has one", now - 60 * day,
         {check(now - 20 * day, 1), check(now - 15 * day, 2, 0), check(now - 10 * day, 3, 5000),
          check(now - 5 * day, 4, 4950), check(now - day, 5)},
         4, 0.9, -50, now - 10 * day},
        {"one check with a capacity gives no change", now - 60 * day,
         {check(now - 20 * day, 1, 5000), check(now - 5 * day, 4)}, 3, 0.7, {}, {}},
    };
    // In the capacity case, the check with nominal 0 is passed over. The change runs from 5000 at
    // ten days ago to 4950, giving -50. Cycles are 5 - 1 = 4, and the pace is 4 / (30 / 7), shown
    // as 0.9.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto history = std::make_shared<ListedHistory>();
        history->readingList = {reading(c.firstReading, 80, battery)};
        history->checks = c.checks;
        const Reports reports = test::reportsOf(history, "UTC");
        const WearInsights wear = reports.wearInsights(now);
        EXPECT_EQ(wear.cycles, c.cycles);
        EXPECT_EQ(wear.cyclesPerWeek, c.perWeek);
        EXPECT_EQ(wear.capacityChangeMah, c.capacityChange);
        EXPECT_EQ(wear.capacitySince,
                  c.capacitySince ? std::optional(reports.time().iso(*c.capacitySince)) : std::nullopt);
    }
}

TEST(WearInsights, EveryStoreErrorEndsTheSummary)
{
    using Query = test::FailingHistory::Query;
    // Each query in turn is made to fail. wearInsights must then throw DatabaseError rather than
    // return a partial summary.
    for (const Query query : {Query::firstReading, Query::readings, Query::sweeps, Query::samples}) {
        SCOPED_TRACE(int(query));
        const auto history = std::make_shared<test::FailingHistory>(query);
        history->readingList = {reading(1000, 50, battery)};
        EXPECT_THROW(test::reportsOf(history, "UTC").wearInsights(5000), DatabaseError);
    }
}

} // namespace
} // namespace QUILLMERE_UNIT_ID
} // namespace
} // namespace quillmere
