/*
 * Exercises the battery store against its SQLite file. It covers opening, which creates owner-only
 * folders, switches to write-ahead logging and migrates, and it covers refusing a version it
 * cannot read without changing the file. It also covers meta values, readings, sessions, unknown
 * stored words, pruning of app activity and reuse of prepared statements. Every group after the
 * open tests is an empty StoreTest subclass run through QUILLMERE_STORE_TEST_KINDS, which gives
 * each test a `store` and the `sql` and `count` helpers. The local helpers build records so that
 * expected values can be written in one call.
 */
#include "StoreTestSupport.h"

#include "QuillmereStorage/Schema.h"
#include "QuillmereStorage/StoreStatements.h"

#include "QuillmereCore/AtomicFile.h"

#include <QFileInfo>

#include <sys/stat.h>

using namespace quillmere;
namespace {
namespace QUILLMERE_UNIT_ID {

using quillmere::test::failure;
using quillmere::test::StoreTest;

namespace {

// A bare reading has only time, charge and mode set, and every other field keeps its default. With
// the defaults of 50 and onBattery, tests that care only about time can pass just `ts`.
ReadingRecord reading(std::int64_t ts, std::int64_t charge = 50, PowerMode mode = PowerMode::onBattery)
{
    return ReadingRecord{.ts = ts, .charge = charge, .mode = mode};
}

// A reading with every field set, none to its default.
ReadingRecord fullReading(std::int64_t ts)
{
    return ReadingRecord{
        .ts = ts,
        .charge = 87,
        .mode = PowerMode::notCharging,
        .darkWake = true,
        .remainingMAh = 4120,
        .fullChargeMAh = 4710,
        .voltageMV = 12650,
        .amperageMA = -1834,
        .batteryMilliwatts = -23200,
        .systemMilliwatts = 9800,
        .notChargingReason = 2,
        .thermal = 1,
        .thermallyLimitedSeconds = 30,
        .batteryTemperature = 31.25,
        .chipTemperature = 48.5,
        .imported = true,
    };
}

// Reduces readings to their timestamps in the order given, so the range cases compare only which
// rows came back.
std::vector<std::int64_t> times(const std::vector<ReadingRecord>& readings)
{
    std::vector<std::int64_t> result;
    for (const auto& r : readings)
        result.push_back(r.ts);
    return result;
}

} // namespace

// None of the three folders exists yet, so open has to create every one of them.
TEST(BatteryStoreOpen, CreatesTheFoldersUsesWriteAheadLoggingAndMigrates)
{
    QTemporaryDir folder;
    const QString path = folder.filePath("a/b/c/Quillmere.sqlite");
    {
        // The store is scoped so that it is closed before the file and folders are checked and the
        // file is opened again.
        const auto store = BatteryStore::open(path);
        EXPECT_EQ(store->database().userVersion(), Schema::currentVersion);
        const auto journal = store->database().queryFirst("PRAGMA journal_mode", {},
                                                          [](const Row& row) { return row.string(0); });
        EXPECT_EQ(journal, "wal");
        store->saveReading(reading(1000, 64));
        store->setMeta(MetaKey::upkeepDay, "2026-12-16");
    }
    EXPECT_TRUE(QFileInfo(path).isFile());
    // The history is the user's own.
    for (const char* made : {"a", "a/b", "a/b/c"}) {
        SCOPED_TRACE(made);
        struct stat status {};
        ASSERT_EQ(::stat(QFile::encodeName(folder.filePath(made)).constData(), &status), 0);
        // Masking with 0777 keeps only the permission bits, and 0700 means the owner alone may
        // read, write and enter.
        EXPECT_EQ(status.st_mode & 0777, 0700u);
    }

    // A second open finds the file as the first left it.
    const auto reopened = BatteryStore::open(path);
    // The saved row reads back equal to a bare reading, so nothing beyond what was saved gets
    // filled in.
    EXPECT_EQ(reopened->latestReading(), reading(1000, 64));
    EXPECT_EQ(reopened->meta(MetaKey::upkeepDay), "2026-12-16");
}

TEST(BatteryStoreOpen, AFolderThatCannotBeMadeIsAFileSystemError)
{
    QTemporaryDir folder;
    // A regular file sits where the path needs a folder, both as the direct parent and as the
    // parent of a deeper folder.
    test::writeFile(folder.filePath("occupied"), "a file where a folder should be");
    EXPECT_THROW(BatteryStore::open(folder.filePath("occupied/Quillmere.sqlite")), FileWriteError);
    EXPECT_THROW(BatteryStore::open(folder.filePath("occupied/deeper/Quillmere.sqlite")), FileWriteError);
}

TEST(BatteryStoreOpen, ANewerDatabaseIsRefused)
{
    QTemporaryDir folder;
    const QString path = folder.filePath("Quillmere.sqlite");
    // Using Database directly stamps a version number without running the store's migration.
    Database(path).execute("PRAGMA user_version = 8");
    EXPECT_EQ(failure([&] { BatteryStore::open(path); }), "Database version 8 is newer than this app (7)");
}

// A file in the rollback journal's mode, as an older or another program
// leaves it: the refusal must not be the first write of its new journal mode.
TEST(BatteryStoreOpen, ARefusedFileStaysByteForByte)
{
    struct Case {
        int version;
        QString message;
    };
    // One version is above the current one and one is negative, and each needs its own message.
    const Case cases[] = {
        {8, "Database version 8 is newer than this app (7)"},
        {-1, "Database version -1 is not valid"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        QTemporaryDir folder;
        const QString path = folder.filePath("Quillmere.sqlite");
        {
            // The file is made by a plain Database, in the rollback journal mode it starts in,
            // with a table and a row so that there are real bytes to compare.
            Database db(path);
            db.execute("CREATE TABLE kept (x); INSERT INTO kept VALUES (1)");
            db.execute("PRAGMA user_version = " + QString::number(c.version));
        }
        // This snapshot is compared byte for byte after the refused open, which proves that the
        // refusal wrote nothing.
        const QByteArray before = test::readFile(path);

        EXPECT_EQ(failure([&] { BatteryStore::open(path); }), c.message);

        EXPECT_EQ(test::readFile(path), before);
        // The absence of a -wal file shows that the journal mode was never switched.
        EXPECT_FALSE(QFileInfo::exists(path + "-wal"));
    }
}

// Each group is an empty StoreTest subclass so that it gets its own name and instantiation.
class Meta : public StoreTest {};
QUILLMERE_STORE_TEST_KINDS(Meta);

TEST_P(Meta, KeepsTheLastValuePerKey)
{
    // A key that was never set reads as nullopt, both before any write and, for powerLogReadAt,
    // after other keys were written.
    EXPECT_EQ(store->meta(MetaKey::nightReported), std::nullopt);
    store->setMeta(MetaKey::nightReported, "1000");
    store->setMeta(MetaKey::nightReported, "2000");
    store->setMeta(MetaKey::lowBatteryAlert, "1");
    EXPECT_EQ(store->meta(MetaKey::nightReported), "2000");
    EXPECT_EQ(store->meta(MetaKey::lowBatteryAlert), "1");
    EXPECT_EQ(store->meta(MetaKey::powerLogReadAt), std::nullopt);
    // Stored under its fixed word.
    const auto stored = store->database().queryFirst("SELECT value FROM meta WHERE key = 'night_reported'", {},
                                                     [](const Row& row) { return row.string(0); });
    // Reading the table directly, without going through meta(), shows which word actually reaches
    // the file.
    EXPECT_EQ(stored, "2000");
}

class Readings : public StoreTest {};
QUILLMERE_STORE_TEST_KINDS(Readings);

TEST_P(Readings, KeepEveryFieldAndReadBackBareRowsAsTheBareRecord)
{
    EXPECT_EQ(store->latestReading(), std::nullopt);
    store->saveReading(fullReading(500));
    // The raw insert sets only ts, charge and mode and leaves every other column NULL. The row
    // must still equal the bare record, so NULL columns read as the record's defaults.
    sql("INSERT INTO readings (ts, charge, mode) VALUES (600, 41, 'charging')");
    // Rows come back in time order: the full reading at 500 first, then the raw one at 600.
    EXPECT_EQ(store->readings(0, 1000), (std::vector{fullReading(500), reading(600, 41, PowerMode::charging)}));
    EXPECT_EQ(store->latestReading(), reading(600, 41, PowerMode::charging));
}

// The narrow reads carry their own fields as stored and leave every other empty.
TEST_P(Readings, NarrowReadsCarryTheirFieldsOnly)
{
    store->saveReading(fullReading(500));
    store->saveReading(reading(600, 41, PowerMode::charging));
    store->saveReading(reading(700, 40));
    const ReadingRecord full = fullReading(500);
    // readingLevels is expected to carry ts, charge, mode and darkWake, plus systemMilliwatts from
    // the full reading.
    ReadingRecord level {.ts = 500, .charge = full.charge, .mode = full.mode, .darkWake = full.darkWake};
    level.systemMilliwatts = full.systemMilliwatts;
    // The wear read carries the same four fields plus thermal, thermallyLimitedSeconds and
    // batteryTemperature, but not chipTemperature.
    ReadingRecord wear {.ts = 500, .charge = full.charge, .mode = full.mode, .darkWake = full.darkWake};
    wear.thermal = full.thermal;
    wear.thermallyLimitedSeconds = full.thermallyLimitedSeconds;
    wear.batteryTemperature = full.batteryTemperature;
    // The reading at 600 sets no optional field, so both narrow reads give the bare record for it.
    const std::vector<ReadingRecord> bare {reading(600, 41, PowerMode::charging)};

    // The end of 700 is excluded, so the reading at 700 appears in neither narrow read.
    EXPECT_EQ(store->readingLevels(0, 700), (std::vector{level, bare[0]}));
    std::vector<ReadingRecord> wearRead;
    store->eachWearReading(0, 700, [&](const ReadingRecord& r) { wearRead.push_back(r); });
    EXPECT_EQ(wearRead, (std::vector{wear, bare[0]}));
}

TEST_P(Readings, RangesIncludeTheirStartAndExcludeTheirEnd)
{
    for (const std::int64_t ts : {100, 150, 200})
        store->saveReading(reading(ts));
    struct Case {
        const char* name;
        std::int64_t from;
        std::int64_t to;
        std::vector<std::int64_t> found;
    };
    // The cases fit a half-open range [from, to). From 101 to 150 finds nothing because 150 is the
    // excluded end, and a reading at the present second needs to = now + 1. A reversed range finds
    // nothing.
    const Case cases[] = {
        {"empty range at a reading", 100, 100, {}},
        {"start on a reading", 100, 101, {100}},
        {"end on a reading", 101, 150, {}},
        {"the present second, to = now + 1", 150, 151, {150}},
        {"both edges on readings", 100, 200, {100, 150}},
        {"all", 0, 201, {100, 150, 200}},
        {"reversed", 200, 100, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(times(store->readings(c.from, c.to)), c.found);
        // hasReadings must agree with whether readings() found any row for the same range.
        EXPECT_EQ(store->hasReadings(c.from, c.to), !c.found.empty());
    }
}

TEST_P(Readings, MeasuredReplaceAndImportedNeverDo)
{
    store->saveReading(reading(100, 50));
    // A second measured save at the same second replaces the first, so charge 49 is what remains.
    store->saveReading(reading(100, 49));
    // The imported reading at 100 is dropped because a row already exists there, while the one at
    // 40 is new and kept.
    store->addImportedReadings({[] {
                                    auto r = reading(100, 10);
                                    r.imported = true;
                                    return r;
                                }(),
                                [] {
                                    auto r = reading(40, 90);
                                    r.imported = true;
                                    return r;
                                }()});
    const auto stored = store->readings(0, 200);
    // Two rows remain: the imported one at 40, first by time, and the measured one at 100.
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[0].charge, 90);
    EXPECT_TRUE(stored[0].imported);
    EXPECT_EQ(stored[1], reading(100, 49));
}

TEST_P(Readings, FirstTimeCanIgnoreImportedReadings)
{
    // With true, imported readings are ignored. So the imported reading at 40 counts only for
    // false, and true waits for the measured one at 90.
    EXPECT_EQ(store->firstReadingTime(false), std::nullopt);
    EXPECT_EQ(store->firstReadingTime(true), std::nullopt);
    auto old = reading(40);
    old.imported = true;
    store->addImportedReadings({old});
    EXPECT_EQ(store->firstReadingTime(false), 40);
    EXPECT_EQ(store->firstReadingTime(true), std::nullopt);
    store->saveReading(reading(90));
    EXPECT_EQ(store->firstReadingTime(false), 40);
    EXPECT_EQ(store->firstReadingTime(true), 90);
}

class Sessions : public StoreTest {};
QUILLMERE_STORE_TEST_KINDS(Sessions);

TEST_P(Sessions, AreInsertedThenUpdatedUnderOneId)
{
    EXPECT_EQ(store->openSession(), std::nullopt);
    auto session = SessionRecord::opening(1000, PowerMode::onBattery, false, 80, 4000);
    // A session with no id is inserted and gets a new id, which the test copies back so that later
    // saves update the same row.
    const auto id = store->saveSession(session);
    session.id = id;
    EXPECT_EQ(store->openSession(), session);

    session.last = 1060;
    session.endCharge = 79;
    session.endMAh = 3950;
    // Saving again with the id set updates that row and returns the same id.
    EXPECT_EQ(store->saveSession(session), id);
    EXPECT_EQ(store->allSessions(), std::vector{session});

    // Setting an end closes the session, so openSession no longer finds it.
    session.end = 1060;
    store->saveSession(session);
    EXPECT_EQ(store->openSession(), std::nullopt);

    // The mAh at start may be absent.
    auto next = SessionRecord::opening(1060, PowerMode::charging, false, 79, std::nullopt);
    const auto nextId = store->saveSession(next);
    EXPECT_NE(nextId, id);
    next.id = nextId;
    EXPECT_EQ(store->allSessions(), (std::vector{session, next}));
    EXPECT_EQ(store->openSession(), next);
}

TEST_P(Sessions, OpenSessionIsTheNewestOpenOne)
{
    const auto first = store->saveSession(SessionRecord::opening(500, PowerMode::onBattery, false, 60, 1));
    // This session starts earlier (100 before 500) but is saved later and gets the larger id.
    // openSession still picks it, so "newest" goes by id, not by start time.
    const auto second = store->saveSession(SessionRecord::opening(100, PowerMode::charging, false, 60, 2));
    ASSERT_GT(second, first);
    EXPECT_EQ(store->openSession()->id, second);
}

TEST_P(Sessions, RangesOverlapFromStartToLast)
{
    auto session = SessionRecord::opening(100, PowerMode::onBattery, false, 80, std::nullopt);
    session.last = 200;
    store->saveSession(session);
    struct Case {
        std::int64_t from;
        std::int64_t to;
        bool found;
    };
    // The session runs from 100 to its last reading at 200. The cases fit start < to and last >=
    // from. From 200 to 300 touches the last reading, from 0 to 100 misses the start, and the
    // empty range 150 to 150 inside the session still finds it.
    const Case cases[] = {
        {200, 300, true}, {0, 101, true}, {201, 300, false}, {0, 100, false}, {150, 150, true}, {120, 180, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " to " << c.to);
        EXPECT_EQ(store->sessions(c.from, c.to).size(), c.found ? 1u : 0u);
    }
}

TEST_P(Sessions, AllAreOrderedByStartThenIdAndMeasuredStartSkipsImported)
{
    EXPECT_EQ(store->firstMeasuredSessionStart(), std::nullopt);
    auto imported = SessionRecord::opening(50, PowerMode::onBattery, false, 90, std::nullopt);
    imported.end = 80;
    imported.imported = true;
    const auto a = store->saveSession(SessionRecord::opening(300, PowerMode::charging, false, 10, std::nullopt));
    const auto b = store->saveSession(SessionRecord::opening(200, PowerMode::charging, false, 10, std::nullopt));
    const auto c = store->saveSession(SessionRecord::opening(200, PowerMode::onBattery, true, 10, std::nullopt));
    const auto d = store->saveSession(imported);
    std::vector<std::int64_t> order;
    for (const auto& s : store->allSessions())
        order.push_back(*s.id);
    // d starts at 50 and comes first. b and c share start 200 and follow in id order. a, at 300,
    // comes last.
    EXPECT_EQ(order, (std::vector{d, b, c, a}));
    // The imported session at 50 is skipped, so the first measured start is 200.
    EXPECT_EQ(store->firstMeasuredSessionStart(), 200);
}

// Where the recent history may begin: the latest end of an awake session
// that started before the time asked about, an open one by its last reading,
// whatever the order the sessions were written in.
TEST_P(Sessions, LatestAwakeEndIsTheLatestOfThoseStartedBefore)
{
    const auto save = [&](std::int64_t start, std::int64_t last, std::optional<std::int64_t> end, bool dark) {
        auto session = SessionRecord::opening(start, PowerMode::onBattery, dark, 50, std::nullopt);
        session.last = last;
        session.end = end;
        store->saveSession(session);
    };
    save(500, 560, 560, false);
    save(100, 900, 900, false);  // a long one written later, ending last of those before 600
    save(300, 2000, 2000, true); // a dark wake, however late it ends, counts for nothing
    save(700, 760, std::nullopt, false); // still open: its last reading is its end
    save(1000, 1100, 1100, false);
    struct Case {
        std::int64_t before;
        std::optional<std::int64_t> end;
    };
    // Before 100 no session has started yet. At 101 only the 100 to 900 session counts. At 600 and
    // 1000 the sessions ending at 560 and 760 lose to 900, and the dark wake is ignored. At 1001
    // the session ending at 1100 wins.
    const Case cases[] = {{100, std::nullopt}, {101, 900}, {600, 900}, {1000, 900}, {1001, 1100}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.before);
        EXPECT_EQ(store->latestAwakeSessionEnd(c.before), c.end);
    }
}

class UnknownWords : public StoreTest {};
QUILLMERE_STORE_TEST_KINDS(UnknownWords);

TEST_P(UnknownWords, AnUnknownWordFailsTheWholeRead)
{
    // A good row comes first each time: the read gives nothing rather than part.
    sql("INSERT INTO readings (ts, charge, mode) VALUES (1, 50, 'battery'), (2, 50, 'unplugged')");
    sql("INSERT INTO sessions (start_ts, last_ts, mode, start_charge, end_charge) VALUES "
        "(1, 1, 'full', 50, 50), (2, 2, 'Charging', 50, 50)");
    sql("INSERT INTO app_sweeps (ts, mode, total_cpu) VALUES (1, 'battery', 1), (2, 'ac', 1)");
    sql("INSERT INTO app_samples (ts, app, cpu, mode) VALUES (1, 'Mail', 1, 'battery'), (2, 'Mail', 1, '')");
    sql("INSERT INTO power_events (ts, kind) VALUES (1, 'Wake'), (2, 'sleep')");
    sql("INSERT INTO sleep_blockers (source, key, holder, type, name, start_ts, end_ts) VALUES "
        "('log', 'a', 'h', 't', 'n', 1, 5), ('pmset', 'b', 'h', 't', 'n', 2, 5)");
    struct Case {
        const char* read;
        std::function<void()> action;
        const char* message;
    };
    // Each read is expected to throw on the bad word of its own table. An empty word gives
    // "Unknown mode " with nothing after the space.
    const Case cases[] = {
        {"readings", [&] { store->readings(0, 10); }, "Unknown mode unplugged"},
        {"latest reading", [&] { store->latestReading(); }, "Unknown mode unplugged"},
        {"sessions", [&] { store->allSessions(); }, "Unknown mode Charging"},
        {"open session", [&] { store->openSession(); }, "Unknown mode Charging"},
        {"sweeps", [&] { store->sweeps(0, 10); }, "Unknown mode ac"},
        {"samples", [&] { store->appSamples(0, 10); }, "Unknown mode "},
        {"reading levels", [&] { store->readingLevels(0, 10); }, "Unknown mode unplugged"},
        {"sweep energies", [&] { store->sweepEnergies(0, 10); }, "Unknown mode ac"},
        {"battery samples",
         [&] {
             AppNames names;
             // Both values of the flag are run, and each must hit the same check on the empty
             // mode.
             store->eachAppSampleFigures(0, 10, true, names, [](std::span<const AppSampleFigures>) {});
         },
         "Unknown mode "},
        {"numbered samples",
         [&] {
             AppNames names;
             store->eachAppSampleFigures(0, 10, false, names, [](std::span<const AppSampleFigures>) {});
         },
         "Unknown mode "},
        {"power events", [&] { store->powerEvents(0, 10); }, "Unknown event sleep"},
        {"sleep blockers", [&] { store->sleepBlockers(0, 10); }, "Unknown blocker source pmset"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.read);
        EXPECT_EQ(failure(c.action), c.message);
    }
}

class Pruning : public StoreTest {};
QUILLMERE_STORE_TEST_KINDS(Pruning);

TEST_P(Pruning, DropsOnlyAppActivityBeforeTheCutOff)
{
    const std::int64_t cutOff = 10000;
    // Each table gets one row a second before the cut-off and one at the cut-off, so the pair
    // shows on which side the boundary falls.
    for (const std::int64_t ts : {cutOff - 1, cutOff}) {
        store->saveReading(reading(ts));
        store->saveSession(SessionRecord::opening(ts, PowerMode::onBattery, false, 50, std::nullopt));
        store->saveSweep({.ts = ts, .mode = PowerMode::onBattery, .apps = {{"Mail", 5, 5, 0}}});
        store->addPowerEvents({{.ts = ts, .kind = PowerEventKind::sleep}});
        store->saveHealthCheck({.ts = ts, .health = 90, .cycles = 100, .condition = "Normal"});
        store->addWakeRequests({{.ts = ts, .process = "backupd", .request = "wake", .wakeAt = ts + 60}});
        // These two tables are filled with raw SQL.
        sql("INSERT INTO energy_intervals (ts, seconds, mode, dark_wake) VALUES (?, 60, 'battery', 0)", {ts});
        sql("INSERT INTO app_energy (ts, app, joules) VALUES (?, 'Mail', 1)", {ts});
    }
    // App paths and meta are set once, so their counts show that pruning leaves them alone.
    store->rememberAppPaths({{"Mail", "/Applications/Mail.app"}});
    store->setMeta(MetaKey::upkeepDay, "2026-12-16");
    const auto blocker = [](std::int64_t start, std::int64_t end) {
        return SleepBlockerRecord{.source = SleepBlockerRecord::Source::live, .holder = "backupd",
                                  .type = "PreventSystemSleep", .name = "backup", .start = start, .end = end};
    };
    store->recordLiveBlocker(1, blocker(100, cutOff - 1)); // ended before: goes
    store->recordLiveBlocker(2, blocker(100, cutOff)); // started before, ended at the cut-off: stays
    // A logged blocker wholly after the cut-off, so it stays.
    store->recordLoggedBlocker(blocker(cutOff + 5, cutOff + 50));

    store->deleteAppActivity(cutOff);

    struct Case {
        const char* table;
        std::int64_t rows;
    };
    // App activity tables keep one of their two rows. Readings, sessions, power events and health
    // checks keep both. sleep_blockers keeps two of three.
    const Case cases[] = {
        {"app_samples", 1},  {"app_sweeps", 1},  {"wake_requests", 1}, {"sleep_blockers", 2},
        {"energy_intervals", 1}, {"app_energy", 1}, {"readings", 2},   {"sessions", 2},
        {"power_events", 2}, {"health_checks", 2}, {"app_paths", 1},   {"meta", 2}, // the upkeep day, the history's generation
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.table);
        EXPECT_EQ(count(c.table), c.rows);
    }
    // The survivors are the rows at the cut-off itself, so only rows strictly before it are
    // deleted.
    EXPECT_EQ(store->sweeps(0, cutOff + 1).front().ts, cutOff);
    EXPECT_EQ(store->appSamples(0, cutOff + 1).front().ts, cutOff);
    EXPECT_EQ(store->wakeRequests(0, cutOff + 1).front().ts, cutOff);
    const auto blockers = store->sleepBlockers(0, cutOff + 100);
    ASSERT_EQ(blockers.size(), 2u);
    // The first blocker by time is the live one that ended exactly at the cut-off.
    EXPECT_EQ(blockers[0].end, cutOff);
}

class StepStatements : public StoreTest {};
QUILLMERE_STORE_TEST_KINDS(StepStatements);

TEST_P(StepStatements, ArePreparedOnceForTheConnection)
{
    // Three rounds of each call, so each statement should have run three times.
    for (std::int64_t ts = 1; ts <= 3; ++ts) {
        (void)store->openSession();
        (void)store->latestReading();
        store->saveReading(reading(ts * 60));
        // The same live blocker id 7 is recorded each round with a later end.
        store->recordLiveBlocker(7, {.holder = "h", .type = "t", .name = "n", .start = 60, .end = ts * 60});
    }
    for (const char* statement :
         {StoreSQL::openSession, StoreSQL::latestReading, StoreSQL::saveReading, StoreSQL::recordLiveBlocker}) {
        SCOPED_TRACE(statement);
        // SQLite's sqlite_stmt table lists the statements prepared on this connection with their
        // run counts. One copy run three times shows that the statement is kept and reused, not
        // prepared again for each call.
        const auto [copies, runs] = *store->database().queryFirst(
            "SELECT COUNT(*), MAX(run) FROM sqlite_stmt WHERE sql = ?", {statement},
            [](const Row& row) { return std::pair(row.integer(0), row.integer(1)); });
        EXPECT_EQ(copies, 1);
        EXPECT_EQ(runs, 3);
    }
}
} // namespace QUILLMERE_UNIT_ID
} // namespace
