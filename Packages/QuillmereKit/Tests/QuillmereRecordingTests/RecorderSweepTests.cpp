/*
 * Checks how the recorder sweeps running processes into per-app rows. Each test scripts the
 * FakeMachine, steps the recorder through the RecorderTest fixture, and reads the sweeps, app
 * samples and app paths back from the store. The tests pin the minute between sweeps and that a
 * missing sample only skips the sweep. A failing sweep write rolls back the sweep and its paths,
 * yet the step's outcome is still handed on. Each step uses one transaction and prepares no new
 * statements, and moved apps get new paths. The last test samples the simulated Mac's processes
 * instead of a scripted list.
 */
#include "RecorderTest.h"

#include "QuillmereHardware/TopProcessSampler.h"
#include "QuillmereStorage/DatabaseError.h"

#include <algorithm>

using namespace quillmere;
using namespace quillmere::test;

namespace {
namespace QUILLMERE_UNIT_ID {

namespace {

// Four processes, each with pid, executable path and three figures. The first two figures add up
// across all processes to the sweep's totalCPU and totalEnergy below, and all three add up per app
// to its AppUsage.
ProcessActivity afternoon()
{
    // Stamped half a second after morning, yet the stored sweep below carries ts = morning, the
    // step's own time.
    return {morning + 0.5,
            {
                {402, "/Applications/Safari.app/Contents/MacOS/Safari", 30, 40, 5},
                {412, "/Applications/Safari.app/Contents/XPCServices/Web.xpc/Contents/MacOS/Web", 10, 12, 1},
                {447, "/usr/libexec/trustd", 0.5, 0.5, 0},
                {463, "/usr/libexec/idle", 0, 0, 0},
            }};
}

} // namespace

TEST_F(RecorderTest, SweepsTheAppsAtMostOnceAMinute)
{
    machine->activity = afternoon();
    machine->temperatures.chip = 61.5;
    machine->machineActivity.appsOpen = 4;
    machine->machineActivity.frontPath = "/Applications/Safari.app/Contents/MacOS/Safari";
    EXPECT_TRUE(step(morning).sampledApps);

    // The totals take every process, idle included: CPU 30 + 10 + 0.5 + 0 = 40.5 and energy 40 +
    // 12 + 0.5 + 0 = 52.5. The front app is named from frontPath.
    const std::vector<SweepRecord> expected {{
        .ts = morning,
        .mode = PowerMode::onBattery,
        .totalCPU = 40.5,
        .totalEnergy = 52.5,
        .chipTemperature = 61.5,
        .machine = MachineState {.appsOpen = 4, .frontApp = "Safari"},
    }};
    EXPECT_EQ(store->sweeps(morning, morning + 1), expected);
    // The idle process reaches no figure worth a row.
    const auto samples = store->appSamples(morning, morning + 1);
    // Two rows: Safari and trustd.
    ASSERT_EQ(samples.size(), 2u);
    const auto safari = std::find_if(samples.begin(), samples.end(),
                                     [](const AppSampleRecord& sample) { return sample.usage.app == "Safari"; });
    ASSERT_NE(safari, samples.end());
    // The main executable and its Web.xpc helper lie in one Safari.app, so they merge: 30 + 10, 40
    // + 12 and 5 + 1.
    EXPECT_EQ(safari->usage, (AppUsage {"Safari", 40, 52, 6}));
    // A bundled app's path is cut back to its .app folder; trustd, outside any bundle, keeps its
    // executable path.
    EXPECT_EQ(store->appPath("Safari"), "/Applications/Safari.app");
    EXPECT_EQ(store->appPath("trustd"), "/usr/libexec/trustd");

    // 59 seconds after the newest sweep: none; 60 seconds after: one.
    EXPECT_FALSE(step(morning + 59).sampledApps);
    EXPECT_TRUE(step(morning + 60).sampledApps);
    // The rows are from morning and morning + 60; the refused step at morning + 59 added none.
    EXPECT_EQ(count("app_sweeps"), 2);
}

TEST_F(RecorderTest, AFailedSampleIsSkippedAndAFailedStoreFailsTheStep)
{
    // With no activity sample, the step still writes its reading but no sweep.
    machine->activity.reset();
    EXPECT_FALSE(step(morning).sampledApps);
    EXPECT_EQ(count("app_sweeps"), 0);
    EXPECT_EQ(count("readings"), 1);

    // The sweep and the apps' paths are one transaction.
    machine->activity = afternoon();
    breakWrites("app_samples", "disk full");
    // The first step stored no sweep, so this one is due and reaches the broken app_samples table.
    EXPECT_THROW(step(morning + 60), DatabaseError);
    EXPECT_EQ(count("app_sweeps"), 0);
    EXPECT_EQ(count("app_paths"), 0);
    // The step's own writes stand, and its outcome was handed on.
    EXPECT_EQ(handed.size(), 2u);

    // Once writes work again, the next sweep stores the paths the failed one lost.
    store->database().execute(QStringLiteral("DROP TRIGGER broken_app_samples"));
    // No sweep row survived the failure, so nothing holds this step back and it sweeps again.
    EXPECT_TRUE(step(morning + 120).sampledApps);
    EXPECT_EQ(store->appPath("Safari"), "/Applications/Safari.app");
    EXPECT_EQ(store->appPath("trustd"), "/usr/libexec/trustd");
}

TEST_F(RecorderTest, AStepWritesItsSweepInItsOneTransaction)
{
    machine->activity = afternoon();
    Database& database = store->database();
    // Reads how often SQLite's sqlite_stmt table says the cached BEGIN IMMEDIATE statement has
    // run, or 0 before it is ever prepared.
    const auto begun = [&] {
        return database
            .queryFirst("SELECT run FROM sqlite_stmt WHERE sql = 'BEGIN IMMEDIATE'", {},
                        [](const Row& row) { return row.integer(0); })
            .value_or(0);
    };
    // The first steps read the power log as well, and meet every statement once.
    ASSERT_TRUE(step(morning).sampledApps);
    ASSERT_TRUE(step(morning + 60).sampledApps);
    const std::int64_t begunBefore = begun();
    const std::int64_t preparedBefore = database.statementsPrepared();
    ASSERT_TRUE(step(morning + 120).sampledApps);
    ASSERT_TRUE(step(morning + 180).sampledApps);
    // The later steps prepare nothing new: every statement they run comes from the cache.
    EXPECT_EQ(database.statementsPrepared(), preparedBefore);
    // Two steps, two BEGINs: the sweep shares each step's transaction instead of opening its own.
    EXPECT_EQ(begun() - begunBefore, 2);

    // A step's own write that fails takes its sweep with it.
    machine->blockers = {SleepBlocker{.id = 1, .pid = 90, .process = "coreaudiod", .onBehalfOf = std::nullopt,
                                      .type = "NoIdleSleep", .name = "audio", .since = 0}};
    breakWrites("sleep_blockers", "disk full");
    EXPECT_THROW(step(morning + 240), DatabaseError);
    // The counts stay at four steps' worth: the failing step's reading and sweep roll back
    // together. Unlike a failed sweep write, this failure does not hand its outcome on.
    EXPECT_EQ(count("app_sweeps"), 4);
    EXPECT_EQ(count("readings"), 4);
    EXPECT_EQ(handed.size(), 4u);
}

TEST_F(RecorderTest, AnAppThatMovedGetsItsNewPath)
{
    machine->activity = afternoon();
    ASSERT_TRUE(step(morning).sampledApps);
    // activity is an optional; this edits its first process, the Safari executable, in place.
    machine->activity->processes[0].path = "/Users/me/Applications/Safari.app/Contents/MacOS/Safari";
    ASSERT_TRUE(step(morning + 60).sampledApps);
    // The stored path is replaced, not kept from the first sweep.
    EXPECT_EQ(store->appPath("Safari"), "/Users/me/Applications/Safari.app");
    EXPECT_EQ(store->appPath("trustd"), "/usr/libexec/trustd");
}

TEST_F(RecorderTest, SweepsTheSimulatedMacsProcesses)
{
    Hardware hardware = FakeMachine::hardware(machine);
    // Swaps the scripted process list for a TopProcessSampler rooted at the simulated Mac in the
    // source tree, then rebuilds the recorder on that hardware with the same store and zone.
    hardware.processes = std::make_shared<TopProcessSampler>(SystemRoot(sourcePath("Platform/SimulatedMac")));
    recorder = std::make_unique<Recorder>(hardware, store, QTimeZone(3600));
    ASSERT_TRUE(step(morning).sampledApps);

    const auto samples = store->appSamples(morning, morning + 1);
    ASSERT_FALSE(samples.empty());
    // Every process of one app counts for it once, under the app's name.
    QStringList apps;
    for (const AppSampleRecord& sample : samples)
        apps.push_back(sample.usage.app);
    // removeDuplicates returns how many entries it dropped, so 0 means no app had two rows.
    EXPECT_EQ(apps.removeDuplicates(), 0);
    EXPECT_TRUE(apps.contains("Safari"));
    // The rows are named by app, not by executable path.
    EXPECT_FALSE(std::any_of(apps.begin(), apps.end(), [](const QString& app) { return app.contains('/'); }));
    EXPECT_EQ(store->appPath("Safari"), "/Applications/Safari.app");
}
} // namespace QUILLMERE_UNIT_ID
} // namespace
