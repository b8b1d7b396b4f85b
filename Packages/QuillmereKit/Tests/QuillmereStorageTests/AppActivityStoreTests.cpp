/*
 * Tests the app-activity side of BatteryStore through the StoreTest fixture, each suite registered
 * by QUILLMERE_STORE_TEST_KINDS and so run per store kind. Sweeps go in through saveSweep and come
 * back as rounded totals (sweeps), as per-app samples (appSamples, eachAppSample,
 * eachAppSampleFigures) or as hot samples folded by HotActivity::of; other suites cover app paths,
 * power events and health checks. Some tests write rows with raw SQL through sql() to get NULL
 * figures, odd names or rows outside any saved sweep. Ranges throughout include their start and
 * exclude their end.
 */
#include "StoreTestSupport.h"

#include <algorithm>
#include <tuple>

using namespace quillmere;
namespace {
namespace QUILLMERE_UNIT_ID {

using quillmere::test::StoreTest;

namespace {

// Every sweep built here is on battery; chip temperature is absent unless given.
AppSweep sweepOf(std::int64_t ts, std::vector<AppUsage> apps, std::optional<double> chip = std::nullopt)
{
    return AppSweep{.ts = ts, .mode = PowerMode::onBattery, .apps = std::move(apps), .chipTemperature = chip};
}

// Sorted names, so comparisons ignore the order rows come back in.
QStringList appsOf(const std::vector<AppSampleRecord>& samples)
{
    QStringList apps;
    for (const auto& sample : samples)
        apps << sample.usage.app;
    apps.sort();
    return apps;
}

} // namespace

class AppSweeps : public StoreTest {};
QUILLMERE_STORE_TEST_KINDS(AppSweeps);

// Totals and memory shares keep one decimal, halves going away from zero (the
// reports round halves to even; 0.25 tells the two apart).
TEST_P(AppSweeps, RoundTotalsToOneDecimalHalvesAwayFromZero)
{
    struct Case {
        double figure;
        double stored;
    };
    const Case cases[] = {
        {12.34, 12.3}, {12.35, 12.4}, {0.25, 0.3}, {7.25, 7.3}, {45.55, 45.6},
        {0.45, 0.5},  {0.04, 0.0},   {0.05, 0.1}, {-0.05, -0.1}, {-12.35, -12.4},
    };
    // Each case gets its own second, so sweeps(ts, ts + 1) returns only that case's row.
    std::int64_t ts = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.figure);
        ++ts;
        // With one app the totals equal its figures, so the rounding of the sum is what gets
        // checked.
        AppSweep sweep = sweepOf(ts, {{"Mail", c.figure, c.figure, 0}});
        sweep.machine.memoryUsed = c.figure;
        sweep.machine.memoryCompressed = c.figure;
        store->saveSweep(sweep);
        const auto stored = store->sweeps(ts, ts + 1);
        ASSERT_EQ(stored.size(), 1u);
        EXPECT_EQ(stored[0].totalCPU, c.stored);
        EXPECT_EQ(stored[0].totalEnergy, c.stored);
        EXPECT_EQ(stored[0].machine.memoryUsed, c.stored);
        EXPECT_EQ(stored[0].machine.memoryCompressed, c.stored);
    }
}

// Totals add all six apps, while a sample is stored only when at least one of an app's three
// figures reaches 0.1: Idle and Quiet stay under it in every figure and are left out.
TEST_P(AppSweeps, SumEveryAppButSampleOnlyThoseAtTheFloor)
{
    const std::vector<AppUsage> apps = {
        {"Idle", 0.06, 0, 0},    {"Quiet", 0.06, 0.09, 0.09}, {"CPU", 0.1, 0, 0},
        {"Energy", 0, 0.1, 0},   {"GPU", 0, 0, 0.1},          {"Busy", 12.345, 20.06, 3.21},
    };
    store->saveSweep(sweepOf(60, apps));
    const auto sweeps = store->sweeps(60, 61);
    ASSERT_EQ(sweeps.size(), 1u);
    EXPECT_EQ(sweeps[0].totalCPU, 12.6); // 12.605 summed, rounded once
    // A half rounded away from zero; to even it would give 20.2.
    EXPECT_EQ(sweeps[0].totalEnergy, 20.3); // 20.25
    const auto samples = store->appSamples(0, 100);
    EXPECT_EQ(appsOf(samples), (QStringList{"Busy", "CPU", "Energy", "GPU"}));
    // Samples keep their figures unrounded.
    const auto busy = std::find_if(samples.cbegin(), samples.cend(),
                                   [](const auto& sample) { return sample.usage.app == "Busy"; });
    ASSERT_NE(busy, samples.cend());
    EXPECT_EQ(*busy, (AppSampleRecord{60, PowerMode::onBattery, {"Busy", 12.345, 20.06, 3.21}, true}));
}

// 0.06 + 0.06 = 0.12 becomes 0.1 in the total, though neither app is stored as a sample.
TEST_P(AppSweeps, TinyAppsAloneStillMakeTheirTotal)
{
    store->saveSweep(sweepOf(60, {{"A", 0.06, 0, 0}, {"B", 0.06, 0, 0}}));
    EXPECT_EQ(store->sweeps(0, 100).at(0).totalCPU, 0.1);
    EXPECT_EQ(count("app_samples"), 0);
}

// An empty sweep still stores a row, with zero totals and its chip temperature.
TEST_P(AppSweeps, AnEmptyAppListStoresZeroTotals)
{
    store->saveSweep(sweepOf(60, {}, 55.5));
    EXPECT_EQ(store->sweeps(0, 100),
              (std::vector{SweepRecord{.ts = 60, .mode = PowerMode::onBattery, .totalCPU = 0, .totalEnergy = 0,
                                       .chipTemperature = 55.5}}));
    EXPECT_EQ(count("app_samples"), 0);
    EXPECT_EQ(store->latestSweepTime(), 60);
}

// The second save is at an earlier time, so the latest time is the largest stored, not the last
// written.
TEST_P(AppSweeps, KeepTheMachineStateAndTheLatestTime)
{
    EXPECT_EQ(store->latestSweepTime(), std::nullopt);
    const MachineState machine{.memoryPressure = 2, .memoryUsed = 71.4, .memoryCompressed = 12.1, .swapMB = 512,
                               .appsOpen = 9, .frontApp = "Safari", .idleSeconds = 42};
    AppSweep sweep = sweepOf(120, {{"Mail", 1, 2, 0}}, 61.0);
    sweep.mode = PowerMode::charging;
    sweep.machine = machine;
    store->saveSweep(sweep);
    store->saveSweep(sweepOf(60, {}));
    EXPECT_EQ(store->latestSweepTime(), 120);
    const auto sweeps = store->sweeps(0, 200);
    ASSERT_EQ(sweeps.size(), 2u);
    // Sweeps come back in time order; the one saved without machine state reads back as a default
    // MachineState.
    EXPECT_EQ(sweeps[0].machine, MachineState{});
    EXPECT_EQ(sweeps[1], (SweepRecord{.ts = 120, .mode = PowerMode::charging, .totalCPU = 1, .totalEnergy = 2,
                                      .chipTemperature = 61.0, .machine = machine}));
}

// Resaving a time replaces the totals and the samples of apps it names again (Mail becomes 2);
// Music, absent from the second save, keeps its first sample.
TEST_P(AppSweeps, SavingAgainReplacesTheSweepAndTheAppsItNames)
{
    store->saveSweep(sweepOf(60, {{"Mail", 5, 5, 0}, {"Music", 1, 1, 0}}));
    store->saveSweep(sweepOf(60, {{"Mail", 2, 2, 0}}));
    EXPECT_EQ(store->sweeps(0, 100).at(0).totalCPU, 2);
    const auto samples = store->appSamples(0, 100);
    EXPECT_EQ(appsOf(samples), (QStringList{"Mail", "Music"}));
    for (const auto& sample : samples)
        EXPECT_EQ(sample.usage.cpu, sample.usage.app == "Mail" ? 2 : 1);
}

class AppSamples : public StoreTest {};
QUILLMERE_STORE_TEST_KINDS(AppSamples);

// Four sweeps; the one at 160 has no chip figure and the one at 220 reads 69.9.
TEST_P(AppSamples, SelectByRangeAppsAndChipTemperature)
{
    store->saveSweep(sweepOf(100, {{"Mail", 1, 1, 0}, {"Xcode", 50, 60, 5}}, 75.0));
    store->saveSweep(sweepOf(160, {{"Mail", 2, 2, 0}, {"Xcode", 40, 30, 0}}));
    store->saveSweep(sweepOf(220, {{"Mail", 3, 3, 0}}, 69.9));
    store->saveSweep(sweepOf(280, {{"Mail", 4, 4, 0}}, 70.0));
    // Keeps only the times, in returned order, so each case checks both which rows and their
    // order.
    const auto ts = [](const std::vector<AppSampleRecord>& samples) {
        std::vector<std::int64_t> result;
        for (const auto& s : samples)
            result.push_back(s.ts);
        return result;
    };
    struct Case {
        const char* name;
        std::int64_t from;
        std::int64_t to;
        std::optional<QStringList> apps;
        std::optional<double> minimumChip;
        std::vector<std::int64_t> found;
    };
    // A null app list means every app, an empty one means none. The chip bound keeps 70 and above,
    // so 69.9 and the sweep without a figure drop out. The quote-laden name is matched as one
    // literal name and finds nothing.
    const Case cases[] = {
        {"every app", 0, 1000, std::nullopt, std::nullopt, {100, 100, 160, 160, 220, 280}},
        {"start included, end excluded", 160, 280, std::nullopt, std::nullopt, {160, 160, 220}},
        {"no apps named", 0, 1000, QStringList{}, std::nullopt, {}},
        {"one app", 0, 1000, QStringList{"Xcode"}, std::nullopt, {100, 160}},
        {"two apps", 150, 250, QStringList{"Xcode", "Mail"}, std::nullopt, {160, 160, 220}},
        {"hot chip, 70 and above, none without one", 0, 1000, std::nullopt, 70.0, {100, 100, 280}},
        {"hot chip and one app", 0, 1000, QStringList{"Mail"}, 70.0, {100, 280}},
        {"a name that would break quoting", 0, 1000, QStringList{"Mail') OR 1=1 --"}, std::nullopt, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ts(store->appSamples(c.from, c.to, c.apps, c.minimumChip)), c.found);
    }
}

// Read through the rows a range encloses, not through the time index: rows
// written out of time order (an import of the past after the present) still
// come in time order, each sample of the range once and no other.
TEST_P(AppSamples, EverySampleOfARangeComesOnceInTimeOrder)
{
    store->saveSweep(sweepOf(300, {{"Mail", 3, 3, 0}, {"Xcode", 30, 30, 0}}));
    store->saveSweep(sweepOf(100, {{"Mail", 1, 1, 0}}));
    store->saveSweep(sweepOf(400, {{"Mail", 4, 4, 0}}));
    store->saveSweep(sweepOf(200, {{"Mail", 2, 2, 0}, {"Xcode", 20, 20, 0}}));
    store->saveSweep(sweepOf(500, {{"Mail", 5, 5, 0}}));
    struct Case {
        const char* name;
        std::int64_t from;
        std::int64_t to;
        std::vector<std::pair<std::int64_t, double>> found; // time and CPU
    };
    const Case cases[] = {
        {"all", 0, 1000, {{100, 1}, {200, 2}, {200, 20}, {300, 3}, {300, 30}, {400, 4}, {500, 5}}},
        {"rows written after the range's last", 100, 300, {{100, 1}, {200, 2}, {200, 20}}},
        {"rows outside it written between its rows", 200, 301, {{200, 2}, {200, 20}, {300, 3}, {300, 30}}},
        {"one sweep", 400, 401, {{400, 4}}},
        {"none", 600, 700, {}},
    };
    // Gathers time and CPU per sample through the callback instead of a returned list.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::pair<std::int64_t, double>> found;
        store->eachAppSample(c.from, c.to, [&](const AppSampleRecord& sample) {
            found.emplace_back(sample.ts, sample.usage.cpu);
        });
        // A sweep's samples may come in any order.
        for (auto sweep = found.begin(); sweep != found.end();) {
            // Finds the end of the run of samples sharing this one's time.
            const auto next = std::find_if(sweep, found.end(), [&](const auto& s) { return s.first != sweep->first; });
            // Sorting pairs orders by time then CPU, but all times in the run are equal, so only
            // CPU order changes.
            std::sort(sweep, next);
            sweep = next;
        }
        EXPECT_EQ(found, c.found);
    }
}

TEST_P(AppSamples, ARowWithoutEnergyOrGPUReadsThemAsZero)
{
    sql("INSERT INTO app_samples (ts, app, cpu, power, gpu, mode) VALUES (10, 'Mail', 3.5, NULL, NULL, 'full')");
    EXPECT_EQ(store->appSamples(0, 100),
              (std::vector{AppSampleRecord{10, PowerMode::fullyCharged, {"Mail", 3.5, 0, 0}, false}}));
}

// The samples read by number answer as the full samples do: each names its
// own app whichever apps the sweep before held (more than a batch of them,
// the apps of each sweep varying), samples on charge are left out when
// asked, a row without energy says so, and two stored names that read as
// the same text are one app.
TEST_P(AppSamples, SamplesByNumberAnswerAsTheFullSamples)
{
    const QStringList apps {"Browser", "Editor", "Mail", "Music", "Notes", "Terminal", "Xcode"};
    // 260 sweeps a minute apart; app number a is left out of sweep s when (7s + 3a) % 5 == 0,
    // which drops one or two of the seven apps per sweep so each sweep's set differs from the
    // last.
    for (std::int64_t sweep = 0; sweep < 260; ++sweep) {
        std::vector<AppUsage> used;
        for (qsizetype app = 0; app < apps.size(); ++app) {
            if ((sweep * 7 + app * 3) % 5 != 0)
                used.push_back({apps[app], double(sweep % 13 + app), double(sweep % 5), double(app % 3)});
        }
        AppSweep stored = sweepOf(1000 + sweep * 60, std::move(used));
        // Every ninth sweep, starting at the fifth, is on charge, giving samples for the
        // on-battery filter to remove.
        stored.mode = sweep % 9 == 4 ? PowerMode::charging : PowerMode::onBattery;
        store->saveSweep(stored);
    }
    // Two rows at time 50, before every sweep, so they read first; their stored names are
    // different bytes, and the first has no energy.
    sql("INSERT INTO app_samples (ts, app, cpu, power, mode) VALUES "
        "(50, CAST(X'4D61696CFF' AS TEXT), 1, NULL, 'battery'), (50, CAST(X'4D61696CFE' AS TEXT), 2, 3, 'battery')");

    for (const bool onBatteryOnly : {true, false}) {
        SCOPED_TRACE(onBatteryOnly ? "on battery" : "every mode");
        std::vector<AppSampleRecord> expected;
        // The expected list comes from appSamples itself, filtered here by mode, so the two reads
        // must agree row for row.
        for (const AppSampleRecord& sample : store->appSamples(0, 100000)) {
            if (!onBatteryOnly || sample.mode == PowerMode::onBattery)
                expected.push_back(sample);
        }
        // More than 1024 samples, so the figures arrive over several batches.
        ASSERT_GT(expected.size(), 1024u);
        // One name table for all batches; each figure row holds a number that names.name turns
        // back into text.
        AppNames names;
        std::vector<AppSampleFigures> read;
        store->eachAppSampleFigures(0, 100000, onBatteryOnly, names, [&](std::span<const AppSampleFigures> batch) {
            read.insert(read.end(), batch.begin(), batch.end());
        });
        ASSERT_EQ(read.size(), expected.size());
        for (std::size_t i = 0; i < read.size(); ++i) {
            SCOPED_TRACE(i);
            const AppSampleRecord& sample = expected[i];
            EXPECT_EQ(read[i].ts, sample.ts);
            EXPECT_EQ(names.name(read[i].app), sample.usage.app);
            EXPECT_EQ(read[i].mode, sample.mode);
            EXPECT_EQ(read[i].cpu, sample.usage.cpu);
            EXPECT_EQ(read[i].energy, sample.usage.energy);
            EXPECT_EQ(read[i].hasEnergy, sample.hasEnergy);
            EXPECT_EQ(read[i].gpu, sample.usage.gpu);
        }
        // The seven sweep apps plus one more for the two raw rows, which share a single name.
        EXPECT_EQ(names.size(), std::size_t(apps.size()) + 1);
        EXPECT_EQ(read[0].app, read[1].app);
        EXPECT_EQ(names.name(read[0].app), QStringLiteral("Mail\uFFFD"));
    }
}

// The hot sweeps of a span and the busy apps' sums: busy at CPU 20 or GPU 10
// exactly, a missing GPU figure counting as 0, sweeps at 70 °C exactly in and
// those below or without a figure out. The sweeps are stored out of time
// order, and Editor's three CPU figures add up to another number backwards,
// so only sums taken in time order match.
TEST_P(AppSamples, HotSamplesAddUpEachAppInTimeOrder)
{
    // Three figures whose sum differs with the order of addition, as the assertion below checks.
    const double editor[] = {20.1, 20.2, 20.3};
    ASSERT_NE((editor[0] + editor[1]) + editor[2], (editor[2] + editor[1]) + editor[0]);
    store->saveSweep(sweepOf(300, {{"Editor", editor[2], 0, 0}, {"Game", 19.99, 0, 9.99}}, 80.0));
    store->saveSweep(sweepOf(100, {{"Editor", editor[0], 0, 0}, {"Game", 5, 0, 10}}, 70.0));
    store->saveSweep(sweepOf(200, {{"Editor", editor[1], 0, 1.5}, {"Mail", 2, 0, 0}}, 95.0));
    // Busy figures at 69.9 °C, so not a hot sweep.
    store->saveSweep(sweepOf(160, {{"Editor", 90, 0, 50}}, 69.9));
    // Busy figures with no chip temperature, so not a hot sweep either.
    store->saveSweep(sweepOf(220, {{"Editor", 90, 0, 50}}));
    // A hot sweep with no apps of its own; the raw Tool row at the same time becomes its busy
    // sample, with its NULL GPU read as 0.
    store->saveSweep(sweepOf(400, {}, 75.0));
    sql("INSERT INTO app_samples (ts, app, cpu, power, gpu, mode) VALUES (400, 'Tool', 25, NULL, NULL, 'battery')");

    // Editor is busy in the sweeps at 100, 200 and 300; its CPU is added in that time order and
    // its GPU sums to 1.5. Game is busy only at 100 (GPU 10); at 300 it falls short with 19.99 and
    // 9.99.
    const HotActivity::App editorAll {"Editor", 3, (editor[0] + editor[1]) + editor[2], 1.5};
    const HotActivity::App game {"Game", 1, 5, 10};
    const HotActivity::App tool {"Tool", 1, 25, 0};
    struct Case {
        const char* name;
        std::int64_t from;
        std::int64_t to;
        HotActivity found;
    };
    // Hot sweeps overall are 100, 200, 300 and 400, so 4; ending at 400 drops Tool, starting at
    // 101 drops the sweep at 100 and with it Game.
    const Case cases[] = {
        {"every sweep", 0, 1000, {4, {editorAll, game, tool}}},
        {"start included, end excluded", 100, 400, {3, {editorAll, game}}},
        {"from the second hot sweep", 101, 1000, {3, {{"Editor", 2, editor[1] + editor[2], 1.5}, tool}}},
        {"no hot sweep", 150, 200, {0, {}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Chip at least 70, CPU at least 20, GPU at least 10.
        const HotActivity found = HotActivity::of(store->hotSamples(c.from, c.to, 70, 20, 10));
        EXPECT_EQ(found.sweeps, c.found.sweeps);
        ASSERT_EQ(found.apps.size(), c.found.apps.size());
        for (std::size_t i = 0; i < found.apps.size(); ++i) {
            EXPECT_EQ(found.apps[i].app, c.found.apps[i].app);
            EXPECT_EQ(found.apps[i].samples, c.found.apps[i].samples);
            // Exactly: the reports round the means, and a last bit can move a half.
            EXPECT_EQ(found.apps[i].cpu, c.found.apps[i].cpu);
            EXPECT_EQ(found.apps[i].gpu, c.found.apps[i].gpu);
        }
    }
}

// A window kept and moved: samples cut at either end and later ones
// appended, which may name apps anew or again, add up as if read whole.
TEST_P(AppSamples, AMovedWindowOfHotSamplesAddsUpAsReadWhole)
{
    store->saveSweep(sweepOf(100, {{"Editor", 20.1, 0, 0}, {"Game", 5, 0, 10}}, 80.0));
    store->saveSweep(sweepOf(200, {{"Editor", 20.2, 0, 0}}, 80.0));
    store->saveSweep(sweepOf(300, {{"Compiler", 90, 0, 0}, {"Editor", 20.3, 0, 0}}, 80.0));
    store->saveSweep(sweepOf(400, {{"Game", 7, 0, 12}}, 80.0));
    const auto read = [&](std::int64_t from, std::int64_t to) { return store->hotSamples(from, to, 70, 20, 10); };

    // Holds the hot sweeps at 100 and 200; dropBefore(150) leaves only 200.
    HotSamples kept = read(0, 250);
    kept.dropBefore(150);
    // Brings in 300 and 400, naming Compiler for the first time and Game again after its sample at
    // 100 was dropped.
    kept.append(read(250, 500));
    EXPECT_EQ(HotActivity::of(kept), HotActivity::of(read(150, 500)));
    // Cuts the sweeps from 300 on, then reads 300 back, leaving the sweeps at 200 and 300.
    kept.dropFrom(300);
    kept.append(read(300, 350));
    EXPECT_EQ(HotActivity::of(kept), HotActivity::of(read(150, 350)));
    EXPECT_EQ(HotActivity::of(kept).sweeps, 2);
}

class AppPaths : public StoreTest {};
QUILLMERE_STORE_TEST_KINDS(AppPaths);

TEST_P(AppPaths, AreAddedAndReplacedOnlyWhenTheyChange)
{
    EXPECT_EQ(store->appPath("Mail"), std::nullopt);
    // Mail keeps the same path in the next call; Xcode moves.
    store->rememberAppPaths({{"Mail", "/Applications/Mail.app"}, {"Xcode", "/Applications/Xcode.app"}});
    // Every rewrite of a row leaves a mark.
    sql("CREATE TEMP TABLE rewrites (app TEXT)");
    // The trigger logs each updated row's app, so the log shows which rows were rewritten.
    sql("CREATE TEMP TRIGGER marked AFTER UPDATE ON app_paths BEGIN INSERT INTO rewrites VALUES (new.app); END");
    store->rememberAppPaths({{"Mail", "/Applications/Mail.app"}, {"Xcode", "/Users/me/Xcode-beta.app"}});
    EXPECT_EQ(store->appPath("Mail"), "/Applications/Mail.app");
    EXPECT_EQ(store->appPath("Xcode"), "/Users/me/Xcode-beta.app");
    const auto rewritten = store->database().query("SELECT app FROM rewrites", {},
                                                   [](const Row& row) { return row.string(0); });
    // Only Xcode's path changed, so only its row was rewritten.
    EXPECT_EQ(rewritten, std::vector<QString>{"Xcode"});
}

class PowerEvents : public StoreTest {};
QUILLMERE_STORE_TEST_KINDS(PowerEvents);

// Events are keyed by second and kind: the repeated batch and the later sleep at 100 with other
// details add nothing, and the first details stored stay.
TEST_P(PowerEvents, AreKeptOncePerSecondAndKind)
{
    const std::vector<PowerEventRecord> events = {
        {100, PowerEventKind::sleep, "Clamshell Sleep", "Using BATT (Charge:80%)", 80, true},
        {100, PowerEventKind::displayOff, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
        {160, PowerEventKind::wake, "EC.LidOpen", std::nullopt, 79, false},
        {200, PowerEventKind::darkWake, std::nullopt, "", std::nullopt, std::nullopt},
    };
    store->addPowerEvents(events);
    store->addPowerEvents(events);
    store->addPowerEvents({{100, PowerEventKind::sleep, "Other", std::nullopt, 1, false}});
    EXPECT_EQ(count("power_events"), 4);
    // Events of one second come in no fixed order.
    auto stored = store->powerEvents(100, 200);
    std::sort(stored.begin(), stored.end(),
              [](const auto& a, const auto& b) { return std::tie(a.ts, a.kind) < std::tie(b.ts, b.kind); });
    EXPECT_EQ(stored, (std::vector{events[0], events[1], events[2]}));
    // The end is excluded, so 200 came only from this separate read.
    EXPECT_EQ(store->powerEvents(200, 201), std::vector{events[3]});
}

class HealthChecks : public StoreTest {};
QUILLMERE_STORE_TEST_KINDS(HealthChecks);

// Passing morning.ts makes noon replace the morning row, so that day keeps only its later check;
// the list comes back in time order.
TEST_P(HealthChecks, ReplaceTheDaysEarlierRowWhenAsked)
{
    EXPECT_EQ(store->latestHealthCheck(), std::nullopt);
    EXPECT_TRUE(store->healthChecks().empty());
    const HealthCheck yesterday{1000, 92, 310, "Normal", 4600, 4650, 5000};
    const HealthCheck morning{90000, 91, 311, "Normal"};
    const HealthCheck noon{100000, 91, 311, "Normal", 4590, std::nullopt, 5000};
    store->saveHealthCheck(yesterday);
    store->saveHealthCheck(morning);
    store->saveHealthCheck(noon, morning.ts);
    EXPECT_EQ(store->healthChecks(), (std::vector{yesterday, noon}));
    EXPECT_EQ(store->latestHealthCheck(), noon);

    // A check at a stored time overwrites it, with or without a time to replace.
    const HealthCheck again{100000, 90, 312, "Service Recommended"};
    // No time to replace is given, yet the row at 100000 is overwritten rather than a second row
    // added.
    store->saveHealthCheck(again);
    EXPECT_EQ(store->healthChecks(), (std::vector{yesterday, again}));
}
} // namespace QUILLMERE_UNIT_ID
} // namespace
