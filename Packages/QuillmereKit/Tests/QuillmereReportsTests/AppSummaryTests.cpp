/*
 * Exercises three Reports queries over a ListedHistory built in each test. appSummary ranks the
 * apps seen in on-battery sweeps and averages their figures, averageWatts averages system power,
 * and wakeMarks lists dark wakes as pairs of time and cause. The sample and sweep helpers fill
 * only the fields these reports read. Figures are checked field by field or through the dashboard
 * encoder's JSON.
 */
#include "ListedHistory.h"

#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

namespace quillmere {
namespace {
namespace QUILLMERE_UNIT_ID {
namespace {

using test::ListedHistory;
constexpr auto battery = PowerMode::onBattery;
constexpr auto charging = PowerMode::charging;

AppSampleRecord sample(std::int64_t ts, const char* app, double cpu, std::optional<double> energy,
                       PowerMode mode = battery)
{
    // The last member is energy.has_value(): an absent energy is stored as 0 with that flag false.
    return AppSampleRecord {ts, mode, AppUsage {app, cpu, energy.value_or(0), 0}, energy.has_value()};
}

SweepRecord sweep(std::int64_t ts, std::optional<double> totalEnergy, PowerMode mode = battery)
{
    SweepRecord record;
    record.ts = ts;
    record.mode = mode;
    record.totalEnergy = totalEnergy;
    return record;
}

TEST(AppSummary, RanksAppsByEnergyElseCPUAndEncodesTheirFigures)
{
    auto history = std::make_shared<ListedHistory>();
    // Three on-battery sweeps count (60, 120 and 240); the charging one at 180 does not. Only 60
    // and 120 measured a total energy, 100 + 60 = 160.
    history->sweepList = {sweep(60, 100), sweep(120, 60), sweep(180, 40, charging), sweep(240, std::nullopt)};
    history->samples = {
        sample(60, "Mail", 10, 50),
        sample(60, "Editor", 70, std::nullopt), // no energy figure: ranked by its CPU, 70 + 20
        sample(120, "Mail", 5, 25),
        sample(120, "Editor", 20, std::nullopt),
        sample(180, "Mail", 99, 99, charging), // charging: ignored
        sample(240, "Player", 1, 75),
    };
    const auto apps = test::reportsOf(history).appSummary(0, 1000, 8);
    // Mail: CPU 10 + 5 over 3 sweeps is 5.0, and energy 50 + 25 = 75 is 37.5 per measured sweep
    // and 75 / 160 = 46.875, shown as 46.9. Player's 75 counts the same although its sweep
    // measured no total, and 1 / 3 gives 0.3. Editor, without energy, has no power or share keys.
    // Mail and Player tie at 75 and go by name.
    EXPECT_EQ(Reports::dashboardEncoder().encode(nlohmann::json(apps)),
              R"([{"app":"Editor","average_cpu":30.0,"peak_cpu":70.0,"samples":2,"sweeps":3},)"
              R"({"app":"Mail","average_cpu":5.0,"average_power":37.5,"energy_share":46.9,"peak_cpu":10.0,)"
              R"("samples":2,"sweeps":3},)"
              R"({"app":"Player","average_cpu":0.3,"average_power":37.5,"energy_share":46.9,"peak_cpu":1.0,)"
              R"("samples":1,"sweeps":3}])");
}

TEST(AppSummary, EqualWeightsGoByNameAndTheLimitCuts)
{
    auto history = std::make_shared<ListedHistory>();
    history->sweepList = {sweep(60, 30)};
    // Weights: Alpha 10 by CPU, Mid and Zed 10 by energy, Small 5. The tie at 10 goes by name.
    history->samples = {sample(60, "Zed", 1, 10), sample(60, "Alpha", 10, std::nullopt), sample(60, "Mid", 2, 10),
                        sample(60, "Small", 3, 5)};
    const Reports reports = test::reportsOf(history);
    const auto names = [](const std::vector<DailyReport::AppSummary>& apps) {
        std::vector<QString> result;
        for (const auto& app : apps)
            result.push_back(app.app);
        return result;
    };
    EXPECT_EQ(names(reports.appSummary(0, 100, 8)), (std::vector<QString> {"Alpha", "Mid", "Zed", "Small"}));
    EXPECT_EQ(names(reports.appSummary(0, 100, 2)), (std::vector<QString> {"Alpha", "Mid"}));
    // A limit of 0 gives an empty list.
    EXPECT_TRUE(reports.appSummary(0, 100, 0).empty());
}

TEST(AppSummary, AverageCPUIsPerOnBatterySweep)
{
    auto history = std::make_shared<ListedHistory>();
    // Twelve on-battery sweeps a minute apart, plus one charging sweep at 1000.
    for (int i = 0; i < 12; ++i)
        history->sweepList.push_back(sweep(60 * (i + 1), std::nullopt));
    history->sweepList.push_back(sweep(1000, std::nullopt, charging));
    history->samples = {sample(60, "App", 30, std::nullopt), sample(120, "App", 30, std::nullopt),
                        sample(180, "App", 30, std::nullopt), sample(1000, "App", 90, std::nullopt, charging)};
    const auto apps = test::reportsOf(history).appSummary(0, 2000, 8);
    ASSERT_EQ(apps.size(), 1u);
    // 30 × 3 = 90 over the 12 on-battery sweeps, not over the 3 the app was seen in. The charging
    // 90 counts neither here nor in the peak.
    EXPECT_EQ(apps[0].averageCpu, 7.5);
    EXPECT_EQ(apps[0].peakCpu, 30.0);
    EXPECT_EQ(apps[0].samples, 3);
    EXPECT_EQ(apps[0].sweeps, 12);
}

TEST(AppSummary, EnergyWithoutMeasuredSweepsHasNoPowerNorShare)
{
    auto history = std::make_shared<ListedHistory>();
    history->sweepList = {sweep(60, std::nullopt), sweep(120, std::nullopt)};
    history->samples = {sample(60, "App", 4, 12), sample(120, "App", 6, 8)};
    const auto apps = test::reportsOf(history).appSummary(0, 1000, 8);
    ASSERT_EQ(apps.size(), 1u);
    // Neither sweep measured a total, so the app's own 12 + 8 has nothing to be averaged over or
    // taken as a share of.
    EXPECT_EQ(apps[0].averagePower, std::nullopt);
    EXPECT_EQ(apps[0].energyShare, std::nullopt);
    EXPECT_EQ(apps[0].averageCpu, 5.0);
}

// Samples whose sweeps are not in the window still average over the sweeps
// they were taken in, never over none.
TEST(AppSummary, SamplesWithoutSweepsAverageOverTheirOwnTimes)
{
    auto history = std::make_shared<ListedHistory>();
    history->samples = {sample(60, "App", 4, std::nullopt), sample(120, "App", 6, std::nullopt),
                        sample(120, "Other", 1, std::nullopt)};
    const auto apps = test::reportsOf(history).appSummary(0, 1000, 8);
    ASSERT_EQ(apps.size(), 2u);
    // App: 4 + 6 over the two sample times, 60 and 120, is 5.0.
    EXPECT_EQ(apps[0].averageCpu, 5.0);
    EXPECT_EQ(apps[0].sweeps, 0);
    // Other ran only at 120, yet its 1 is averaged over both sample times, giving 0.5.
    EXPECT_EQ(Reports::dashboardEncoder().encode(apps[1]),
              R"({"app":"Other","average_cpu":0.5,"peak_cpu":1.0,"samples":1,"sweeps":0})");
}

TEST(AppSummary, AWindowWithoutOnBatterySamplesIsEmpty)
{
    auto history = std::make_shared<ListedHistory>();
    history->sweepList = {sweep(60, 10, charging)};
    // The only on-battery sample lies at 5000, past the window's end at 1000.
    history->samples = {sample(60, "App", 4, 10, charging), sample(5000, "Later", 4, 10)};
    EXPECT_TRUE(test::reportsOf(history).appSummary(0, 1000, 8).empty());
}

TEST(AverageWatts, MeanSystemPowerOfAwakeReadingsInTheMode)
{
    // Builds a reading at 50 % charge with the given system power in milliwatts, mode and
    // dark-wake flag.
    const auto withPower = [](std::int64_t ts, std::optional<std::int64_t> mW, PowerMode mode = battery,
                              bool darkWake = false) {
        ReadingRecord record = test::reading(ts, 50, mode);
        record.systemMilliwatts = mW;
        record.darkWake = darkWake;
        return record;
    };
    struct Case { const char* name; std::vector<ReadingRecord> readings; std::optional<double> watts; };
    // Watts are the milliwatt mean over 1000, rounded to a tenth with halves to even. 12340 gives
    // 12.3, and (12000 + 12500) / 2 = 12250 gives 12.25, which goes to 12.2.
    const Case cases[] = {
        {"no readings", {}, std::nullopt},
        {"one reading of 12340 mW", {withPower(10, 12340)}, 12.3},
        {"a half to the even tenth", {withPower(10, 12000), withPower(20, 12500)}, 12.2},
        {"readings without power are left out", {withPower(10, std::nullopt), withPower(20, 8000)}, 8.0},
        {"an average of exactly 0 is none", {withPower(10, 0), withPower(20, 0)}, std::nullopt},
        {"dark wakes and other modes do not count",
         {withPower(10, 5000), withPower(20, 90000, battery, true), withPower(30, 90000, charging)}, 5.0},
        {"only other modes", {withPower(10, 7000, charging)}, std::nullopt},
        {"outside the window", {withPower(1000, 7000)}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto history = std::make_shared<ListedHistory>();
        history->readingList = c.readings;
        // The window is [0, 1000), so a reading at 1000 is outside it.
        EXPECT_EQ(test::reportsOf(history).averageWatts(0, 1000, battery), c.watts);
    }
}

TEST(WakeMarks, DarkWakesOfTheWindowAsPairs)
{
    auto history = std::make_shared<ListedHistory>();
    history->events = {
        test::event(99, PowerEventKind::darkWake, QStringLiteral("early")),
        test::event(100, PowerEventKind::darkWake, QStringLiteral("wifi")), // at from: listed
        test::event(150, PowerEventKind::sleep),
        test::event(160, PowerEventKind::darkWake), // no cause
        test::event(200, PowerEventKind::darkWake, QStringLiteral("rtc")), // at to: not listed
    };
    const auto marks = test::reportsOf(history).wakeMarks(100, 200);
    // Only dark wakes in [100, 200) are listed; the sleep at 150 and the wake at 99 are dropped.
    EXPECT_EQ(marks, (std::vector<WakeMark> {{100, QStringLiteral("wifi")}, {160, std::nullopt}}));
    // Each mark encodes as a two-element array, with a missing cause as null.
    EXPECT_EQ(Reports::dashboardEncoder().encode(nlohmann::json(marks)), R"([[100,"wifi"],[160,null]])");
}

} // namespace
} // namespace QUILLMERE_UNIT_ID
} // namespace
} // namespace quillmere
