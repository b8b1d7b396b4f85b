/*
 * Drives Recorder through the RecorderTest fixture: a test edits its FakeMachine before each step,
 * then inspects the store, table counts and the handed list of published outcomes. The scripted
 * test walks one history through charge, power, dark-wake, thermal, gap, sleep and clock changes,
 * checking the open and just-closed sessions after every step. The other tests cover the published
 * outcome, the step's thread, the daily health-check row, the hourly report cache and where health
 * comes from. They also cover live sleep blockers, daily upkeep, and what each kind of failure
 * leaves in the store and the handed list.
 */
#include "RecorderTest.h"

#include "QuillmereStorage/DatabaseError.h"
#include "TestSupport/LogCapture.h"

#include <functional>

using namespace quillmere;
using namespace quillmere::test;

namespace {
namespace QUILLMERE_UNIT_ID {

namespace {

// One scripted step: what changes on the machine before it, and what the step
// must do to the sessions and readings.
struct ScriptedStep {
    const char* what;
    std::int64_t at; // seconds after `morning`
    std::function<void(FakeMachine&)> change;
    // startedSession and savedReading are the outcome flags the step must report.
    bool startedSession;
    bool savedReading;
    std::int64_t openStart; // where the open session starts afterwards
    std::optional<std::int64_t> closedEnd; // the end given to the session it closed
};

// Leaves the machine as it is, for steps that only move the clock.
void unchanged(FakeMachine&) {}

// The rows run in order against one store, so each row rests on those before it. At 705 the step
// is exactly 600 s after the step at 105 and continues the session. At 1306 the gap is 601 s, so
// the step closes the session at 705 and opens one at 1306. A sleep at 1340, after the step at
// 1306, starts a session at 1350 without saving a reading. Going back to 1345 closes that session
// at 1350 and opens another one.
const std::vector<ScriptedStep> script = {
    {"first step into an empty store", 0, unchanged, true, true, 0, {}},
    {"59 s later, nothing changed", 59, unchanged, false, false, 0, {}},
    {"60 s after the stored reading", 60, unchanged, false, true, 0, {}},
    {"charge drops", 70, [](FakeMachine& m) { m.battery->chargePercent = 79; }, false, true, 0, {}},
    {"plugged in and charging", 75,
     [](FakeMachine& m) {
         // Switching to charging changes the mode. That closes the open session at the previous
         // step's time (70) and opens a new one at 75.
         m.battery->isPluggedIn = true;
         m.battery->isCharging = true;
     },
     true, true, 75, 70},
    {"dark wake", 80, [](FakeMachine& m) { m.system.hasGraphics = false; }, true, true, 80, 75},
    {"full wake again", 85, [](FakeMachine& m) { m.system.hasGraphics = true; }, true, true, 85, 80},
    {"thermal level becomes known", 90, [](FakeMachine& m) { m.thermal = ThermalPressure::nominal; }, false, true, 85,
     {}},
    {"same thermal level", 95, unchanged, false, false, 85, {}},
    {"thermal level rises", 100, [](FakeMachine& m) { m.thermal = ThermalPressure::moderate; }, false, true, 85, {}},
    {"thermal level becomes unknown", 105, [](FakeMachine& m) { m.thermal.reset(); }, false, true, 85, {}},
    {"a gap of 600 s continues", 705, unchanged, false, true, 85, {}},
    {"a gap of 601 s starts anew", 1306, unchanged, true, true, 1306, 705},
    {"a wake after sleep, 44 s later", 1350, [](FakeMachine& m) { m.system.lastSleepOrBoot = morning + 1340; }, true,
     false, 1350, 1306},
    {"the clock went back", 1345, unchanged, true, false, 1345, 1350},
};

} // namespace

TEST_F(RecorderTest, ScriptedStepsKeepSessionsAndReadings)
{
    for (const ScriptedStep& scripted : script) {
        SCOPED_TRACE(scripted.what);
        // Captured before the machine changes, so the closed session can be matched against this
        // row with only its end set.
        const std::optional<SessionRecord> openBefore = store->openSession();
        const std::int64_t readingsBefore = count("readings");
        scripted.change(*machine);

        const Recorder::Outcome outcome = step(morning + scripted.at);

        EXPECT_EQ(outcome.ts, morning + scripted.at);
        EXPECT_EQ(outcome.startedSession, scripted.startedSession);
        EXPECT_EQ(outcome.savedReading, scripted.savedReading);
        // A saved step adds exactly one reading row and an unsaved step adds none.
        EXPECT_EQ(count("readings"), readingsBefore + (scripted.savedReading ? 1 : 0));
        if (scripted.savedReading) {
            EXPECT_EQ(store->latestReading()->ts, morning + scripted.at);
        }

        const std::optional<SessionRecord> open = store->openSession();
        ASSERT_TRUE(open.has_value());
        EXPECT_EQ(open->start, morning + scripted.openStart);
        EXPECT_EQ(open->last, morning + scripted.at);
        EXPECT_EQ(open->mode, outcome.mode);
        EXPECT_EQ(open->darkWake, outcome.darkWake);
        // The open session's end charge follows the current charge even on steps that save no
        // reading.
        EXPECT_EQ(open->endCharge, machine->battery->chargePercent);

        if (scripted.closedEnd) {
            ASSERT_TRUE(openBefore.has_value());
            // The closed row must equal the session as it stood before the step, with only end
            // filled in. So its last stays at the previous step's time.
            SessionRecord closed = *openBefore;
            closed.end = morning + *scripted.closedEnd;
            const auto sessions = store->allSessions();
            EXPECT_NE(std::find(sessions.begin(), sessions.end(), closed), sessions.end())
                << "the session before the step is not closed at its last reading";
        }
    }
    // Every step publishes its outcome, whether or not it saved a reading.
    EXPECT_EQ(handed.size(), script.size());
    // Seven sessions: one for each row of the script that reports startedSession.
    EXPECT_EQ(count("sessions"), 7);
}

TEST_F(RecorderTest, OutcomeCarriesTheWholeReading)
{
    machine->temperatures = Temperatures{.battery = std::nullopt, .chip = 48.2, .ssd = 36.0};
    machine->thermal = ThermalPressure::heavy;
    // The step is given morning + 0.9, and the outcome's ts is morning: the fraction is dropped.
    const Recorder::Outcome first = step(morning + 0.9);

    EXPECT_EQ(first.ts, morning);
    EXPECT_EQ(first.battery, *machine->battery);
    EXPECT_EQ(first.mode, PowerMode::onBattery);
    EXPECT_FALSE(first.darkWake);
    EXPECT_FALSE(first.sampledApps);
    // The sensors have no battery temperature: the battery's own stands in.
    EXPECT_EQ(first.temperatures, (Temperatures{.battery = 30.5, .chip = 48.2, .ssd = 36.0}));
    EXPECT_EQ(first.thermal, ThermalPressure::heavy);
    const HealthCheck check{.ts = morning,
                            .health = 92,
                            .cycles = 213,
                            .condition = "Normal",
                            .fullChargeMAh = 5711,
                            .nominalMAh = 5760,
                            .designMAh = 6249};
    EXPECT_EQ(first.healthCheck, check);
    EXPECT_EQ(first.previousHealthCheck, std::nullopt);
    ASSERT_EQ(handed.size(), 1u);
    EXPECT_EQ(handed[0], first);

    ReadingRecord expected{.ts = morning, .charge = 80, .mode = PowerMode::onBattery};
    expected.remainingMAh = 4600;
    expected.fullChargeMAh = 5711;
    expected.voltageMV = 11620;
    expected.amperageMA = -1180;
    // The battery's power is 11620 mV × -1180 mA = -13711.6 mW, stored rounded as -13712. Heavy
    // thermal pressure is stored as level 2.
    expected.batteryMilliwatts = -13712;
    expected.systemMilliwatts = 14200;
    expected.thermal = 2;
    expected.batteryTemperature = 30.5;
    expected.chipTemperature = 48.2;
    EXPECT_EQ(store->latestReading(), expected);

    // The sensors' battery temperature wins over the battery's; the previous
    // check is the one stored before this step.
    machine->temperatures.battery = 29.0;
    // Only the battery temperature differs 30 s later, and temperatures alone do not trigger a
    // save.
    const Recorder::Outcome second = step(morning + 30);
    EXPECT_FALSE(second.savedReading);
    EXPECT_EQ(second.temperatures.battery, 29.0);
    EXPECT_EQ(second.previousHealthCheck, check);
    // An unchanged reading within the minute is not stored but still handed on whole.
    EXPECT_EQ(second.battery, *machine->battery);
}

TEST_F(RecorderTest, StepsRunOnTheRecordersThread)
{
    QThread* savedOn = nullptr;
    // The outcome callback runs on a thread other than the test's own.
    recorder->record(morning, [&](const Recorder::Outcome&) { savedOn = QThread::currentThread(); });
    EXPECT_NE(savedOn, nullptr);
    EXPECT_NE(savedOn, QThread::currentThread());
}

// Each local day keeps one row while health, cycles and condition stay put,
// refreshed at most every ten minutes.
TEST_F(RecorderTest, HealthCheckOncePerLocalDay)
{
    // 22:50 local on 7 March; local midnight falls at 23:00 UTC.
    constexpr std::int64_t evening = 1741384200;
    struct Case {
        const char* what;
        std::int64_t at;
        std::function<void(FakeMachine&)> change;
        std::vector<std::int64_t> rows; // the stored checks' times afterwards
    };
    // Times count from evening. At 4080 s it is 23:58 local, so an unchanged check replaces the
    // newest row. At 4380 s it is 00:03 the next local day, so a new row is added although nothing
    // changed.
    const std::vector<Case> cases = {
        {"first check", 0, unchanged, {0}},
        {"599 s later", 599, unchanged, {0}},
        {"600 s later replaces it", 600, unchanged, {600}},
        {"a new cycle is a new row", 700, [](FakeMachine& m) { m.battery->cycleCount = 214; }, {600, 700}},
        {"unchanged at 23:58 replaces the newest", 4080, unchanged, {600, 4080}},
        {"five minutes later, past local midnight", 4380, unchanged, {600, 4080, 4380}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.change(*machine);
        const auto outcome = step(evening + c.at);
        // Every step yields a health check stamped with the step's own time, even when the stored
        // row is not replaced.
        ASSERT_TRUE(outcome.healthCheck.has_value());
        EXPECT_EQ(outcome.healthCheck->ts, evening + c.at);
        std::vector<std::int64_t> rows;
        for (const HealthCheck& check : store->healthChecks())
            rows.push_back(check.ts - evening);
        EXPECT_EQ(rows, c.rows);
    }
}

// The report is a slow command: read once an hour, sooner after a new cycle
// or a failed read, and the last good one stays in use when a read fails.
TEST_F(RecorderTest, BatteryReportIsCachedForAnHour)
{
    struct Case {
        const char* what;
        std::int64_t at;
        std::function<void(FakeMachine&)> change;
        int reads;
        qsizetype failuresLogged; // so far
    };
    // 3599 s reuses the first read and 3600 s reads again. A new cycle count, a count that becomes
    // unset, or a clock gone back also forces a read. The failure at 7300 is logged, and the
    // failure at 10900 repeats the same message without logging it again. After the good read at
    // 7060, the failure at 11000 is logged once more.
    const std::vector<Case> cases = {
        {"first step", 0, unchanged, 1, 0},
        {"3599 s later", 3599, unchanged, 1, 0},
        {"3600 s later", 3600, unchanged, 2, 0},
        {"a new cycle", 3700, [](FakeMachine& m) { m.battery->cycleCount = 214; }, 3, 0},
        {"the report fails an hour later", 7300, [](FakeMachine& m) { m.report.reset(); }, 4, 1},
        {"a failed read waits its hour too", 7360, unchanged, 4, 1},
        {"and fails the same way again, said once", 10900, unchanged, 5, 1},
        {"the count comes and goes", 10960, [](FakeMachine& m) { m.battery->cycleCount.reset(); }, 6, 1},
        {"a clock gone back reads again", 7000, unchanged, 7, 1},
        {"the report is back at a new cycle", 7060,
         [](FakeMachine& m) {
             m.report = FakeMachine::onBattery()->report;
             m.battery->cycleCount = 215;
         },
         8, 1},
        {"a failure after a good read is said again", 11000, [](FakeMachine& m) { m.report.reset(); }, 9, 2},
    };
    const LogCapture log;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.change(*machine);
        const auto outcome = step(morning + c.at);
        EXPECT_EQ(machine->reportReads, c.reads);
        EXPECT_EQ(log.messages().filter("Battery report unavailable: system profiler timed out").size(),
                  c.failuresLogged);
        ASSERT_TRUE(outcome.healthCheck.has_value());
        // The condition stays Normal while reads fail, because it comes from the last good report.
        EXPECT_EQ(outcome.healthCheck->condition, "Normal");
        // The cycles come from the battery's live count, even when that count is unset.
        EXPECT_EQ(outcome.healthCheck->cycles, machine->battery->cycleCount);
    }
}

TEST_F(RecorderTest, HealthComesFromTheReportElseTheBattery)
{
    struct Case {
        const char* what;
        bool reportReads;
        std::optional<std::int64_t> reportedHealth;
        std::optional<std::int64_t> designMAh;
        std::optional<std::int64_t> health;
    };
    // The report's maximum capacity is used first. Without it, health comes from the battery's
    // capacities only when designMAh is known. With no report ever read there is no health, and no
    // health-check row is stored.
    const std::vector<Case> cases = {
        {"the report's capacity", true, 88, 6249, 88},
        {"the battery's capacities", true, std::nullopt, 6249, 92},
        {"neither", true, std::nullopt, std::nullopt, std::nullopt},
        {"no report ever read", false, 88, 6249, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto scripted = FakeMachine::onBattery();
        scripted->battery->designMAh = c.designMAh;
        scripted->report->maximumCapacityPercent = c.reportedHealth;
        if (!c.reportReads)
            scripted->report.reset();
        QTemporaryDir other;
        auto otherStore = BatteryStore::open(other.filePath(QStringLiteral("Quillmere.sqlite")));
        // A fresh store and recorder per case, so no cached report or earlier check carries over
        // between cases.
        Recorder fresh(FakeMachine::hardware(scripted), otherStore, QTimeZone(3600));

        const auto outcome = fresh.record(morning, [](const Recorder::Outcome&) {});
        EXPECT_EQ(outcome.healthCheck ? std::optional(outcome.healthCheck->health) : std::nullopt, c.health);
        EXPECT_EQ(otherStore->healthChecks().size(), c.health ? 1u : 0u);
    }
}

TEST_F(RecorderTest, LiveBlockersStartWhenKnownAndEndAtTheStep)
{
    const SleepBlocker held{.id = 11, .pid = 400, .process = "backupd", .onBehalfOf = std::nullopt,
                            .type = "PreventUserIdleSystemSleep", .name = "Backup", .since = morning - 300};
    SleepBlocker undated = held;
    undated.id = 12;
    undated.name = "Undated";
    // A since of 0 is treated as unknown, so the row starts at the step.
    undated.since = 0;
    SleepBlocker ahead = held;
    ahead.id = 13;
    ahead.name = "Ahead";
    ahead.onBehalfOf = "Music";
    // A start later than the step is pulled back to the step's time.
    ahead.since = morning + 5;
    machine->blockers = {held, undated, ahead};
    const auto live = [&](const SleepBlocker& b, std::int64_t start, std::int64_t end) {
        return SleepBlockerRecord{.source = SleepBlockerRecord::Source::live, .holder = b.process,
                                  .onBehalfOf = b.onBehalfOf, .type = b.type, .name = b.name,
                                  .start = start, .end = end};
    };

    step(morning);
    // Each blocker held at the step gets a live row that ends at the step.
    EXPECT_EQ(store->sleepBlockers(morning - 600, morning + 600),
              (std::vector{live(held, morning - 300, morning), live(undated, morning, morning),
                           live(ahead, morning, morning)}));

    // Still held a minute later: the same row reaches on.
    machine->blockers = {held};
    step(morning + 60);
    EXPECT_EQ(store->sleepBlockers(morning - 600, morning - 299),
              std::vector{live(held, morning - 300, morning + 60)});
}

TEST_F(RecorderTest, DailyUpkeepOncePerLocalDay)
{
    const auto blocker = [](std::int64_t end) {
        return SleepBlockerRecord{.source = SleepBlockerRecord::Source::log, .holder = "mds", .onBehalfOf = {},
                                  .type = "PreventSystemSleep", .name = "indexing", .start = end - 10, .end = end};
    };
    // The retention span for upkeep: log blockers that end more than this before the step are
    // deleted.
    constexpr std::int64_t kept = 7776000;
    const auto blockerEnds = [&] {
        std::vector<std::int64_t> ends;
        for (const auto& b : store->sleepBlockers(0, morning + 2 * 86400))
            ends.push_back(b.end);
        return ends;
    };

    // One blocker ends just outside the span and one just inside it, so the first upkeep deletes
    // only the first.
    store->recordLoggedBlocker(blocker(morning - kept - 1));
    store->recordLoggedBlocker(blocker(morning - kept + 100));
    step(morning);
    // The meta key records the local day on which upkeep last ran, which is what limits it to once
    // a day.
    EXPECT_EQ(store->meta(MetaKey::upkeepDay), "2025-03-07");
    EXPECT_EQ(blockerEnds(), std::vector<std::int64_t>{morning - kept + 100});

    // Later the same day: nothing is deleted.
    store->recordLoggedBlocker(blocker(morning - kept - 500));
    step(morning + 3600);
    EXPECT_EQ(blockerEnds(), (std::vector<std::int64_t>{morning - kept - 500, morning - kept + 100}));

    // 23:30 UTC is already the next day locally.
    step(morning + 13.5 * 3600);
    EXPECT_EQ(store->meta(MetaKey::upkeepDay), "2025-03-08");
    // At the next local day's upkeep the step is hours later, so both remaining blockers now end
    // more than the span before it and are deleted.
    EXPECT_EQ(blockerEnds(), std::vector<std::int64_t>{});
}

TEST_F(RecorderTest, FailedBatteryReadStoresNothing)
{
    // Without a battery reading the step throws before anything is written or published.
    machine->battery.reset();
    EXPECT_THROW(step(morning), std::runtime_error);
    EXPECT_TRUE(handed.empty());
    for (const char* table : {"sessions", "readings", "health_checks", "sleep_blockers", "meta"})
        EXPECT_EQ(count(table), 0) << table;
}

TEST_F(RecorderTest, FailedTransactionStoresNothingAndPublishesNothing)
{
    // A blocker is present so the step would also write a sleep_blockers row, which must roll back
    // with the rest.
    machine->blockers = {SleepBlocker{.id = 1, .pid = 90, .process = "coreaudiod", .onBehalfOf = std::nullopt, .type = "NoIdleSleep", .name = "audio", .since = 0}};
    // Writes to readings fail with this message. The error surfaces as a DatabaseError, and the
    // step's sessions, blockers, health check and meta writes are undone with it.
    breakWrites("readings", "disk full");
    try {
        step(morning);
        ADD_FAILURE() << "the step succeeded";
    } catch (const DatabaseError& error) {
        EXPECT_EQ(error.message(), "disk full");
    }
    EXPECT_TRUE(handed.empty());
    for (const char* table : {"sessions", "readings", "health_checks", "sleep_blockers", "meta"})
        EXPECT_EQ(count(table), 0) << table;
}

TEST_F(RecorderTest, FailedFollowUpFailsTheStepAfterItWasPublished)
{
    // The step's own writes move the history's generation, which lives in meta too.
    breakWrites("meta", "meta is locked", "NEW.key <> 'generation'");
    try {
        step(morning);
        ADD_FAILURE() << "the step succeeded";
    } catch (const DatabaseError& error) {
        EXPECT_EQ(error.message(), "meta is locked");
    }
    // The step's own writes are committed and handed on all the same.
    ASSERT_EQ(handed.size(), 1u);
    EXPECT_TRUE(handed[0].savedReading);
    EXPECT_EQ(count("readings"), 1);
    EXPECT_EQ(count("sessions"), 1);

    // Once it mends, the next step does the day's clean-up.
    store->database().execute("DROP TRIGGER broken_meta");
    step(morning + 60);
    // The upkeep that the failed step missed runs at the next step on the same local day.
    EXPECT_EQ(store->meta(MetaKey::upkeepDay), "2025-03-07");
}
} // namespace QUILLMERE_UNIT_ID
} // namespace
