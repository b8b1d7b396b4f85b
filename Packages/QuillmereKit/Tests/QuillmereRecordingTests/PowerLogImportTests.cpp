/*
 * Tests of the recorder's import of the power log, all driven through the fixture's step, its
 * store and the fake machine's powerLog and powerLogReads counter. Together they pin how often the
 * log is read and what forces a read, which entries become power events, wake requests and sleep
 * blockers, and how history before the first measured session is rebuilt once. They also cover how
 * a stretch an earlier run left open is filled, and how an unreadable log or a failing write is
 * logged, counted or rolled back. The PrintTo overloads give readable failure messages for the
 * record types compared here.
 */
#include "RecorderTest.h"

#include "QuillmereCoreTests/LogCapture.h"
#include "QuillmereStorage/DatabaseError.h"

#include <functional>

using namespace quillmere;
using namespace quillmere::test;

namespace quillmere {

// googletest looks up a PrintTo overload by argument-dependent lookup to show a value in a failure
// message; absent optionals print as "-" so a missing info is told apart from an empty one.
inline void PrintTo(const WakeRequestRecord& r, std::ostream* out)
{
    *out << "request " << r.ts << ' ' << r.process.toStdString() << ' ' << r.request.toStdString() << " info "
         << r.info.value_or("-").toStdString() << " at " << r.wakeAt;
}

// An absent charge prints as -1, a value no real percentage takes.
inline void PrintTo(const PowerEventRecord& e, std::ostream* out)
{
    *out << rawWord(e.kind).toStdString() << ' ' << e.ts << " cause " << e.cause.value_or("-").toStdString()
         << " detail " << e.detail.value_or("-").toStdString() << " charge " << e.charge.value_or(-1);
}

} // namespace quillmere

namespace {
namespace QUILLMERE_UNIT_ID {

namespace {

using Kind = PowerLogEntry::Kind;

// The shortest gap between two reads of the log: ReadEveryHalfHourAtMost shows 1799 s skips and
// 1800 s reads.
constexpr std::int64_t halfHour = 1800;

// Two hours before `morning`: what the log tells of the night before.
constexpr std::int64_t night = morning - 7200;

// A log with one entry of every sort the import treats differently.
std::vector<PowerLogEntry> nightLog()
{
    // Entries traced through the tests: the boot and the charge level make no power events; of the
    // four wake requests only the two with both a process and a cause are kept; the mDNSResponder
    // one asks to wake at night+101+600 = night+701. The Tunewell blocker held at night+400 for
    // 1800 s started at night-1400; its release at night+500 after 1901 s gives night-1401, which
    // the import takes as the same assertion.
    return {
        PowerLogEntry(night, Kind::boot),
        PowerLogEntry(night, Kind::chargeLevel, std::nullopt, {}, 52, true),
        PowerLogEntry(night + 10, Kind::displayOn),
        PowerLogEntry(night + 100, Kind::sleep, "Idle Sleep", "TCPKeepAlive=active", 50, true),
        PowerLogEntry(night + 101, Kind::wakeRequest, "Maintenance", "Bonjour keepalive", std::nullopt, std::nullopt,
                      "mDNSResponder", 600),
        PowerLogEntry(night + 102, Kind::wakeRequest, "SleepService", {}, std::nullopt, std::nullopt, "dasd"),
        PowerLogEntry(night + 103, Kind::wakeRequest, "UserWake", "no process"),
        PowerLogEntry(night + 104, Kind::wakeRequest, std::nullopt, "no cause", std::nullopt, std::nullopt, "powerd",
                      60),
        PowerLogEntry(night + 200, Kind::darkWake, "rtc/Maintenance", {}, 49, true),
        PowerLogEntry(night + 300, Kind::wake, "lid", "SMC.OutboxNotEmpty", 49, true),
        PowerLogEntry(night + 400, Kind::blockerHeld, "PreventUserIdleSystemSleep", "Playing audio", std::nullopt,
                      std::nullopt, "Tunewell", 1800),
        PowerLogEntry(night + 500, Kind::blockerReleased, "PreventUserIdleSystemSleep", "Playing audio",
                      std::nullopt, std::nullopt, "Tunewell", 1901),
        PowerLogEntry(night + 600, Kind::blockerReleased, "PreventUserIdleSystemSleep", "Handoff", std::nullopt,
                      std::nullopt, "sharingd"),
        PowerLogEntry(night + 700, Kind::displayOff),
    };
}

// Builds on RecorderTest, whose step runs one recorder pass at a given time and whose store and
// machine persist across the steps of one test.
class PowerLogImportTest : public RecorderTest {
protected:
    // Reads a meta value as whole seconds; nullopt only when the key is unset, while text that is
    // not a number gives 0, as QString::toLongLong does.
    std::optional<std::int64_t> storedTime(MetaKey key)
    {
        const std::optional<QString> text = store->meta(key);
        return text ? std::optional(text->toLongLong()) : std::nullopt;
    }

    // The session an earlier run of the agent left open, last seen at `last`.
    void leftOpen(std::int64_t last, bool darkWake = false)
    {
        // Start is ten minutes before last, and the end charge of 60 is what a fill starts from:
        // FillRebuildsTheStretchTheAgentMissed expects its first rebuilt session to open at 60 %.
        store->saveSession(SessionRecord{
            .id = std::nullopt,
            .start = last - 600,
            .last = last,
            .end = std::nullopt,
            .mode = PowerMode::onBattery,
            .darkWake = darkWake,
            .startCharge = 62,
            .endCharge = 60,
            .startMAh = std::nullopt,
            .endMAh = std::nullopt,
            .imported = false,
        });
    }

    // Keeps the store's order, so the tests can compare by index and against an earlier snapshot.
    std::vector<SessionRecord> importedSessions()
    {
        std::vector<SessionRecord> imported;
        for (const SessionRecord& session : store->allSessions()) {
            if (session.imported)
                imported.push_back(session);
        }
        return imported;
    }
};

} // namespace

// The stored read time counts only when it parses as a whole number, with an optional leading
// plus; anything else reads at once as if none were stored. A stored time later than the step,
// even far later, holds the read back.
TEST_F(PowerLogImportTest, ReadEveryHalfHourAtMost)
{
    // The first step finds no time stored and reads.
    step(morning);
    EXPECT_EQ(machine->powerLogReads, 1);
    EXPECT_EQ(store->meta(MetaKey::powerLogReadAt), QString::number(morning));

    struct Case {
        const char* name;
        QString stored; // meta "power_log" before the step, relative to T when a number
        std::int64_t after; // the step's time, seconds after T
        bool read;
    };
    const Case cases[] = {
        {"1799 s after the last read", "T", 1799, false},
        {"1800 s after", "T", 1800, true},
        {"a leading plus sign", "+T", 1799, false},
        {"the clock went back", "T", -5, false},
        {"not a whole number", "12.5", 0, true},
        {"a blank before the digits", " T", 0, true},
        {"two signs", "+-T", 0, true},
        {"text", "yesterday", 0, true},
        {"the earliest time there is", "-9223372036854775808", 0, true},
        {"the latest time there is", "9223372036854775807", 0, false},
    };
    // Each case moves 10000 s on, well past the half hour, so no case is affected by the read the
    // one before left.
    std::int64_t t = morning;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        t += 10000;
        QString stored = c.stored;
        // Every T becomes the case's base time, so "+-T" is two signs before the digits and "12.5"
        // stays as written.
        stored.replace(QLatin1Char('T'), QString::number(t));
        store->setMeta(MetaKey::powerLogReadAt, stored);
        const int readsBefore = machine->powerLogReads;

        step(t + c.after);

        EXPECT_EQ(machine->powerLogReads - readsBefore, c.read ? 1 : 0);
        // A read overwrites the meta with the step's time; without one the stored text is left
        // exactly as it was.
        EXPECT_EQ(store->meta(MetaKey::powerLogReadAt), c.read ? QString::number(t + c.after) : stored);
    }
}

// A sleep or boot newer than the last read forces a read within the half hour; a dark wake does
// not, and neither does plugging in.
TEST_F(PowerLogImportTest, AWakeForcesTheLog)
{
    struct Step {
        const char* what;
        std::int64_t at; // after `morning`
        std::function<void(FakeMachine&)> change;
        bool read;
    };
    const Step steps[] = {
        {"the first step", 0, [](FakeMachine&) {}, true},
        {"a minute later", 60, [](FakeMachine&) {}, false},
        {"woken 30 s ago", 120, [](FakeMachine& m) { m.system.lastSleepOrBoot = morning + 90; }, true},
        {"a dark wake after a sleep", 180,
         [](FakeMachine& m) {
             // No graphics marks the wake at morning+170 as dark, so it forces nothing.
             m.system.hasGraphics = false;
             m.system.lastSleepOrBoot = morning + 170;
         },
         false},
        {"a full wake from the dark wake: its reading was after the sleep", 240,
         [](FakeMachine& m) { m.system.hasGraphics = true; }, false},
        {"plugged in", 300,
         [](FakeMachine& m) {
             // A change of power source alone does not bring the read forward.
             m.battery->isPluggedIn = true;
             m.battery->isCharging = true;
         },
         false},
        {"woken again", 360, [](FakeMachine& m) { m.system.lastSleepOrBoot = morning + 350; }, true},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        const int readsBefore = machine->powerLogReads;
        s.change(*machine);
        step(morning + s.at);
        EXPECT_EQ(machine->powerLogReads - readsBefore, s.read ? 1 : 0);
    }
    // The last forced read, at morning+360, is what the meta keeps.
    EXPECT_EQ(storedTime(MetaKey::powerLogReadAt), morning + 360);
}

TEST_F(PowerLogImportTest, CopiesPowerEventsWakeRequestsAndBlockers)
{
    machine->powerLog = nightLog();
    step(morning);

    // Boot, charge level, wake requests and blockers are not power events. A detail missing from
    // the entry is stored as an empty string, while a missing cause stays absent.
    const std::vector<PowerEventRecord> events = {
        {night + 10, PowerEventKind::displayOn, std::nullopt, "", std::nullopt, std::nullopt},
        {night + 100, PowerEventKind::sleep, "Idle Sleep", "TCPKeepAlive=active", 50, true},
        {night + 200, PowerEventKind::darkWake, "rtc/Maintenance", "", 49, true},
        {night + 300, PowerEventKind::wake, "lid", "SMC.OutboxNotEmpty", 49, true},
        {night + 700, PowerEventKind::displayOff, std::nullopt, "", std::nullopt, std::nullopt},
    };
    EXPECT_EQ(store->powerEvents(0, morning), events);

    // A request with no interval keeps its own time as the wake time: dasd at night+102.
    const std::vector<WakeRequestRecord> requests = {
        {night + 101, "mDNSResponder", "Maintenance", "Bonjour keepalive", night + 701},
        {night + 102, "dasd", "SleepService", std::nullopt, night + 102},
    };
    EXPECT_EQ(store->wakeRequests(0, morning), requests);

    // The release 100 s after the sighting is the same assertion: one row,
    // from the start the sighting gave to the release.
    const std::vector<SleepBlockerRecord> blockers = {
        {SleepBlockerRecord::Source::log, "Tunewell", std::nullopt, "PreventUserIdleSystemSleep", "Playing audio",
         night - 1400, night + 500},
    };
    // The Handoff release, with no sighting before it and no duration, adds no row.
    EXPECT_EQ(store->sleepBlockers(0, morning), blockers);
    // The read time stored is the step's time, not that of the newest log entry.
    EXPECT_EQ(storedTime(MetaKey::powerLogReadAt), morning);

    // Half an hour later the same log adds nothing.
    const auto sessionsBefore = importedSessions();
    const auto readingsBefore = store->readings(0, morning);
    step(morning + halfHour);
    // The half hour has passed, so the log is read again, and every copy below must match the
    // first: entries already imported are not added twice.
    EXPECT_EQ(machine->powerLogReads, 2);
    EXPECT_EQ(store->powerEvents(0, morning), events);
    EXPECT_EQ(store->wakeRequests(0, morning), requests);
    EXPECT_EQ(store->sleepBlockers(0, morning), blockers);
    EXPECT_EQ(importedSessions(), sessionsBefore);
    EXPECT_EQ(store->readings(0, morning), readingsBefore);
}

// The rebuilt history comes from sleeps and wakes in the log: the dark wake at night+200 opens no
// session, and the awake stretch runs until one second before the first measured session.
TEST_F(PowerLogImportTest, BackfillRebuildsTheHistoryBeforeTheFirstMeasuredSessionOnce)
{
    machine->powerLog = nightLog();
    step(morning);

    // Booted at 52 %, asleep at 50 %; after the dark wake, awake from 49 %
    // until the first measured session.
    const auto sessions = importedSessions();
    ASSERT_EQ(sessions.size(), 2u);
    EXPECT_EQ(sessions[0].start, night);
    EXPECT_EQ(sessions[0].end, night + 100);
    EXPECT_EQ(sessions[0].startCharge, 52);
    EXPECT_EQ(sessions[0].endCharge, 50);
    EXPECT_EQ(sessions[1].start, night + 300);
    // One second before morning, where this step's measured session begins, so the two do not
    // overlap.
    EXPECT_EQ(sessions[1].end, morning - 1);
    EXPECT_EQ(sessions[1].endCharge, 49);
    std::vector<std::int64_t> times;
    for (const ReadingRecord& reading : store->readings(0, morning)) {
        EXPECT_TRUE(reading.imported);
        times.push_back(reading.ts);
    }
    // One imported reading at each rebuilt session's bounds, none for the dark wake.
    EXPECT_EQ(times, (std::vector<std::int64_t>{night, night + 100, night + 300, morning - 1}));
    // The cutoff is the start of the first measured session, and its presence marks the backfill
    // as done.
    EXPECT_EQ(storedTime(MetaKey::backfillCutoff), morning);

    // Once done, a log with more of that night changes nothing before the cutoff.
    machine->powerLog->push_back(PowerLogEntry(night + 3000, Kind::chargeLevel, std::nullopt, {}, 30, false));
    // The entry at night+3000 would alter the rebuilt night, but with the cutoff stored the
    // backfill is not run again.
    step(morning + halfHour);
    EXPECT_EQ(importedSessions(), sessions);
}

// Three sessions: the stored one plus the two rebuilt from nightLog, since the stored one lies
// before the night the log tells of.
TEST_F(PowerLogImportTest, BackfillCutoffIsTheFirstMeasuredSession)
{
    // Imported sessions, as the predecessor's history leaves them, do not
    // count: the cutoff is the start of the session this step measured.
    machine->powerLog = nightLog();
    SessionRecord imported = SessionRecord::opening(night - 5000, PowerMode::onBattery, false, 90, std::nullopt);
    imported.end = imported.last = night - 4000;
    imported.imported = true;
    store->saveSession(imported);

    step(morning);

    EXPECT_EQ(storedTime(MetaKey::backfillCutoff), morning);
    EXPECT_EQ(importedSessions().size(), 3u);
}

// The stored session from night+250 to night+400 overlaps the awake stretch that would start at
// night+300, so that rebuilt session and its readings are left out, while the boot-to-sleep one
// before it is kept.
TEST_F(PowerLogImportTest, BackfillLeavesTheSpanOfStoredSessionsAlone)
{
    // The predecessor's history reaches into the night the log tells of: a
    // session rebuilt over it would count the same time twice.
    machine->powerLog = nightLog();
    SessionRecord taken = SessionRecord::opening(night + 250, PowerMode::onBattery, false, 49, std::nullopt);
    taken.end = taken.last = night + 400;
    taken.imported = true;
    store->saveSession(taken);

    step(morning);

    EXPECT_EQ(storedTime(MetaKey::backfillCutoff), morning);
    const auto sessions = importedSessions();
    ASSERT_EQ(sessions.size(), 2u);
    EXPECT_EQ(sessions[0].start, night);
    EXPECT_EQ(sessions[0].end, night + 100);
    EXPECT_EQ(sessions[1].start, night + 250);
    std::vector<std::int64_t> times;
    for (const ReadingRecord& reading : store->readings(0, morning))
        times.push_back(reading.ts);
    // The stored session was saved without readings, so only the first rebuilt session's bounds
    // appear.
    EXPECT_EQ(times, (std::vector<std::int64_t>{night, night + 100}));
}

// A log of only a boot and a charge level may feed the backfill but writes none of the three
// copied tables.
TEST_F(PowerLogImportTest, ChargeLevelsAndBootsMakeNoPowerEvents)
{
    machine->powerLog = std::vector<PowerLogEntry>{
        PowerLogEntry(night, Kind::boot),
        PowerLogEntry(night + 5, Kind::chargeLevel, std::nullopt, {}, 80, false),
    };
    step(morning);
    EXPECT_EQ(count("power_events"), 0);
    EXPECT_EQ(count("wake_requests"), 0);
    EXPECT_EQ(count("sleep_blockers"), 0);
}

// Each of the three steps is half an hour apart and tries the log, yet the failure is logged once;
// a successful read in between resets this, so the next failure is logged again.
TEST_F(PowerLogImportTest, ALogThatStaysUnreadableIsSaidOnce)
{
    machine->powerLog.reset();
    LogCapture log;
    for (int attempt = 0; attempt < 3; ++attempt)
        step(morning + attempt * halfHour);
    EXPECT_EQ(machine->powerLogReads, 3);
    EXPECT_EQ(log.messages().filter(QStringLiteral("Power log")).size(), 1);

    // Read once, then unreadable again: said again.
    machine->powerLog = nightLog();
    step(morning + 3 * halfHour);
    machine->powerLog.reset();
    step(morning + 4 * halfHour);
    EXPECT_EQ(machine->powerLogReads, 5);
    EXPECT_EQ(log.messages().filter(QStringLiteral("Power log")).size(), 2);
}

// A failed read still counts as an attempt: the read time is stored, so the next try waits the
// full half hour. The step itself goes on, saving its reading and running the follow-ups after the
// import.
TEST_F(PowerLogImportTest, AnUnreadableLogIsLoggedAndCountsAsAnAttempt)
{
    machine->powerLog.reset();
    LogCapture log;

    const Recorder::Outcome outcome = step(morning);

    EXPECT_TRUE(outcome.savedReading);
    EXPECT_EQ(log.messages().filter(QStringLiteral("Power log")),
              QStringList{"app.quillmere.Quillmere.recording: Power log unavailable: pmset exited with status 1"});
    EXPECT_EQ(storedTime(MetaKey::powerLogReadAt), morning);
    EXPECT_EQ(store->meta(MetaKey::backfillCutoff), std::nullopt);
    EXPECT_EQ(count("power_events"), 0);
    // The follow-ups after it still run.
    EXPECT_EQ(store->meta(MetaKey::upkeepDay), "2025-03-07");

    // Not tried again before half an hour has passed.
    step(morning + halfHour - 1);
    // 1799 s after the failed attempt: too soon for a retry.
    EXPECT_EQ(machine->powerLogReads, 1);
    machine->powerLog = nightLog();
    step(morning + halfHour);
    EXPECT_EQ(machine->powerLogReads, 2);
    EXPECT_EQ(count("power_events"), 5);
}

// A write failure partway through the import throws the store's DatabaseError out of step and
// leaves no trace: no events, no read time, no cutoff and no rebuilt sessions, although power
// events come before wake requests in the log.
TEST_F(PowerLogImportTest, AFailedImportIsRolledBackWholeAndTriedAgain)
{
    machine->powerLog = nightLog();
    breakWrites("wake_requests", "disk full");
    try {
        step(morning);
        ADD_FAILURE() << "the step succeeded";
    } catch (const DatabaseError& error) {
        EXPECT_EQ(error.message(), "disk full");
    }
    ASSERT_EQ(handed.size(), 1u);
    EXPECT_EQ(count("power_events"), 0);
    EXPECT_EQ(store->meta(MetaKey::powerLogReadAt), std::nullopt);
    EXPECT_EQ(store->meta(MetaKey::backfillCutoff), std::nullopt);
    EXPECT_EQ(importedSessions().size(), 0u);

    // Dropping the trigger that breakWrites installed lets writes succeed; since no read time was
    // stored, the step a minute later reads and imports everything.
    store->database().execute("DROP TRIGGER broken_wake_requests");
    step(morning + 60);
    EXPECT_EQ(machine->powerLogReads, 2);
    EXPECT_EQ(count("power_events"), 5);
    EXPECT_EQ(count("wake_requests"), 2);
    EXPECT_EQ(storedTime(MetaKey::backfillCutoff), morning);
}

// A stretch is missed only when the open session was not imported and more than 120 s separate its
// last sighting from the new session's start. The known state is its last time and end charge, on
// battery only in that mode, and unknown after a dark wake.
TEST(MissedStretch, OnlyAfterAnUnimportedSessionLeftOpenOverTwoMinutes)
{
    const SessionRecord open{
        .id = 7,
        .start = 1000,
        .last = 5000,
        .end = std::nullopt,
        .mode = PowerMode::onBattery,
        .darkWake = false,
        .startCharge = 70,
        .endCharge = 64,
        .startMAh = std::nullopt,
        .endMAh = std::nullopt,
        .imported = false,
    };
    // Copies the open session and applies one change, so each case differs from it in a single
    // field.
    const auto with = [&](const std::function<void(SessionRecord&)>& change) {
        SessionRecord session = open;
        change(session);
        return std::optional(session);
    };
    const HistoryBackfill::Point known{.ts = 5000, .charge = 64, .onBattery = true};

    struct Case {
        const char* name;
        std::optional<SessionRecord> session;
        std::int64_t newSessionAt;
        std::optional<Recorder::MissedStretch> missed;
    };
    const Case cases[] = {
        {"none left open", std::nullopt, 9000, std::nullopt},
        {"an imported session", with([](SessionRecord& s) { s.imported = true; }), 9000, std::nullopt},
        {"120 s later", open, 5120, std::nullopt},
        {"121 s later", open, 5121, Recorder::MissedStretch{5000, 5121, known}},
        {"on the adapter", with([](SessionRecord& s) { s.mode = PowerMode::fullyCharged; }), 9000,
         Recorder::MissedStretch{5000, 9000, HistoryBackfill::Point{5000, 64, false}}},
        {"a dark wake: the state is not known", with([](SessionRecord& s) { s.darkWake = true; }), 9000,
         Recorder::MissedStretch{5000, 9000, std::nullopt}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Recorder::missedStretch(c.session, c.newSessionAt), c.missed);
    }
}

// The stretch from the open session's last sighting to this step is rebuilt from the log. Entries
// exactly on either bound are ignored, so neither 99 % nor 10 % appears; the first session opens
// at the left-open session's 60 %.
TEST_F(PowerLogImportTest, FillRebuildsTheStretchTheAgentMissed)
{
    const std::int64_t from = morning - 10000;
    leftOpen(from);
    store->setMeta(MetaKey::powerLogReadAt, QString::number(morning - 60));
    machine->powerLog = std::vector<PowerLogEntry>{
        // On the stretch's bounds: left out.
        PowerLogEntry(from, Kind::chargeLevel, std::nullopt, {}, 99, false),
        PowerLogEntry(from + 1000, Kind::chargeLevel, std::nullopt, {}, 58, true),
        // One second, out of rank order: applied as boot, dark wake, level,
        // sleep, wake, so only the wake's stretch goes on.
        PowerLogEntry(from + 3000, Kind::wake, "lid", {}, 55, true),
        PowerLogEntry(from + 3000, Kind::sleep, "Idle Sleep", {}, 56, true),
        PowerLogEntry(from + 3000, Kind::chargeLevel, std::nullopt, {}, 57, true),
        PowerLogEntry(from + 3000, Kind::darkWake),
        PowerLogEntry(from + 3000, Kind::boot),
        // Two levels of one second keep their order: the later one wins.
        PowerLogEntry(from + 5000, Kind::chargeLevel, std::nullopt, {}, 54, true),
        PowerLogEntry(from + 5000, Kind::chargeLevel, std::nullopt, {}, 53, true),
        PowerLogEntry(morning, Kind::chargeLevel, std::nullopt, {}, 10, true),
    };
    LogCapture log;

    // The stretch forces a read even though the stored read time is only a minute old.
    step(morning);

    // Forced by the stretch although the log was read a minute ago.
    EXPECT_EQ(machine->powerLogReads, 1);
    const auto sessions = importedSessions();
    ASSERT_EQ(sessions.size(), 2u);
    EXPECT_EQ(std::tuple(sessions[0].start, sessions[0].end, sessions[0].startCharge, sessions[0].endCharge),
              std::tuple(from, std::optional(from + 1000), 60, 58));
    EXPECT_EQ(std::tuple(sessions[1].start, sessions[1].end, sessions[1].startCharge, sessions[1].endCharge),
              std::tuple(from + 3000, std::optional(morning - 1), 55, 53));
    std::vector<std::pair<std::int64_t, std::int64_t>> readings;
    for (const ReadingRecord& reading : store->readings(from, morning))
        readings.emplace_back(reading.ts, reading.charge);
    EXPECT_EQ(readings, (std::vector<std::pair<std::int64_t, std::int64_t>>{
                            {from, 60}, {from + 1000, 58}, {from + 3000, 55}, {from + 5000, 53}, {morning - 1, 53}}));
    // 10000 s is morning minus from, the whole stretch, not the time the rebuilt sessions cover.
    EXPECT_EQ(log.messages().filter(QStringLiteral("Filled")),
              QStringList{"app.quillmere.Quillmere.recording: Filled 10000 s the agent missed: 2 sessions"});

    // The stretch is looked for once per run: a later step fills nothing.
    step(morning + 2 * halfHour);
    // The open session is looked for once per run, so the half-hour read later adds no sessions.
    EXPECT_EQ(importedSessions(), sessions);
}

// A stored session inside the stretch stops the whole fill rather than rebuilding around it: only
// that session is imported, one readings row exists, and nothing is logged as filled.
TEST_F(PowerLogImportTest, NoFillWhereASessionReachesIntoTheStretch)
{
    const std::int64_t from = morning - 10000;
    leftOpen(from);
    SessionRecord inside = SessionRecord::opening(from + 2000, PowerMode::charging, false, 40, std::nullopt);
    inside.end = inside.last = from + 2500;
    inside.imported = true;
    store->saveSession(inside);
    machine->powerLog = std::vector<PowerLogEntry>{
        PowerLogEntry(from + 1000, Kind::chargeLevel, std::nullopt, {}, 58, true),
    };
    LogCapture log;

    step(morning);

    EXPECT_EQ(machine->powerLogReads, 1);
    ASSERT_EQ(importedSessions().size(), 1u);
    EXPECT_EQ(count("readings"), 1);
    EXPECT_TRUE(log.messages().filter(QStringLiteral("Filled")).isEmpty());
}

// After a dark wake the state at the start of the stretch is unknown, so the level at from+1000 is
// dropped and the only session runs from the wake to the sleep. Its mode follows the wake entry,
// which was not on battery.
TEST_F(PowerLogImportTest, FillWithoutAStateAfterADarkWake)
{
    const std::int64_t from = morning - 10000;
    leftOpen(from, true);
    machine->powerLog = std::vector<PowerLogEntry>{
        PowerLogEntry(from + 1000, Kind::chargeLevel, std::nullopt, {}, 58, true),
        PowerLogEntry(from + 2000, Kind::wake, "lid", {}, 57, false),
        PowerLogEntry(from + 2500, Kind::sleep, "Idle Sleep", {}, 60, false),
    };

    step(morning);

    // The level before any wake has no awake stretch to belong to.
    const auto sessions = importedSessions();
    ASSERT_EQ(sessions.size(), 1u);
    EXPECT_EQ(sessions[0].start, from + 2000);
    EXPECT_EQ(sessions[0].end, from + 2500);
    EXPECT_EQ(sessions[0].mode, PowerMode::charging);
}
} // namespace QUILLMERE_UNIT_ID
} // namespace
