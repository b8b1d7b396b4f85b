/*
 * Tests the import of the predecessor's SQLite history and its health-check CSV into the store.
 * LegacyImportTest builds both files in the default folder under a home whose name is full of URI
 * characters, then calls runOnce or run and checks the store's rows, the returned Summary, the
 * legacy_import marker and the log. The cutoff is the store's first measured reading: readings,
 * sessions, sweeps, samples and health checks from before it are copied, while power events are
 * copied whatever their time. Files that are refused or fail part-way must leave the store, the
 * source file and the connection's state (attached databases, trusted_schema) as they were. The
 * last two tests parse health-check lines and line breaks through healthChecks alone.
 */
#include "QuillmereStorage/LegacyImport.h"

#include "QuillmereCoreTests/LogCapture.h"
#include "StoreTestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

namespace quillmere {
namespace {
namespace QUILLMERE_UNIT_ID {
namespace {

using test::failure;

// 2024-03-01 08:15:00 UTC.
constexpr std::int64_t march1 = 1709280900;

// The predecessor's tables, as its last version left them.
constexpr const char* legacySchema = R"sql(
CREATE TABLE readings (ts INTEGER PRIMARY KEY, charge INTEGER NOT NULL, mode TEXT NOT NULL,
    dark_wake INTEGER NOT NULL DEFAULT 0, remaining_mah INTEGER, full_mah INTEGER, voltage_mv INTEGER,
    amperage_ma INTEGER, battery_mw INTEGER, system_mw INTEGER, not_charging_reason INTEGER, thermal INTEGER,
    thermal_limited_s INTEGER, battery_temp REAL, chip_temp REAL, imported INTEGER NOT NULL DEFAULT 0);
CREATE TABLE sessions (id INTEGER PRIMARY KEY, start_ts INTEGER NOT NULL, last_ts INTEGER NOT NULL, end_ts INTEGER,
    mode TEXT NOT NULL, dark_wake INTEGER NOT NULL DEFAULT 0, start_charge INTEGER NOT NULL,
    end_charge INTEGER NOT NULL, start_mah INTEGER, end_mah INTEGER, imported INTEGER NOT NULL DEFAULT 0);
CREATE TABLE app_sweeps (ts INTEGER PRIMARY KEY, mode TEXT NOT NULL, total_cpu REAL NOT NULL, total_power REAL,
    chip_temp REAL);
CREATE TABLE app_samples (ts INTEGER NOT NULL, app TEXT NOT NULL, cpu REAL NOT NULL, power REAL, gpu REAL,
    mode TEXT NOT NULL, PRIMARY KEY (ts, app));
CREATE TABLE power_events (ts INTEGER NOT NULL, kind TEXT NOT NULL, cause TEXT, detail TEXT, charge INTEGER,
    on_battery INTEGER, PRIMARY KEY (ts, kind));
CREATE TABLE meta (key TEXT PRIMARY KEY, value TEXT NOT NULL);
)sql";

// The first measured reading of the store in the import tests: the cutoff.
constexpr std::int64_t T = 1'000'000;

// A predecessor history around T: rows before it, at it and after it, one
// of each mode label and one unknown label.
constexpr const char* legacyHistory = R"sql(
INSERT INTO readings (ts, charge, mode, remaining_mah, imported) VALUES
    (999000, 80, 'On battery', 4000, 0),
    (999100, 81, 'Charging', 4100, 1),
    (999200, 100, 'Fully charged', NULL, 0),
    (999300, 99, 'Plugged in · Not charging', 4900, 0),
    (999400, 70, 'Idle', NULL, 0),
    (999999, 60, 'On battery', NULL, 0),
    (1000000, 50, 'On battery', NULL, 0);
INSERT INTO sessions (start_ts, last_ts, end_ts, mode, start_charge, end_charge, imported) VALUES
    (990000, 991000, 991000, 'On battery', 90, 85, 0),
    (999400, 1000300, 1000300, 'Charging', 70, 75, 1),
    (1000500, 1000900, NULL, 'On battery', 75, 70, 0);
INSERT INTO app_sweeps (ts, mode, total_cpu, total_power, chip_temp) VALUES
    (999000, 'On battery', 12.5, 3.0, 45.0), (1000100, 'On battery', 1, 1, 1);
INSERT INTO app_samples (ts, app, cpu, power, gpu, mode) VALUES
    (999000, 'Mail', 10.0, 2.0, NULL, 'On battery'),
    (999000, 'Notes', 2.5, 1.0, 0.5, 'On battery'),
    (999000, 'Odd', 1, 1, 1, 'Idle'),
    (1000100, 'Mail', 1, 1, 1, 'On battery');
INSERT INTO power_events (ts, kind, cause, detail, charge, on_battery) VALUES
    (998000, 'Sleep', 'Clamshell', NULL, 80, 1),
    (998500, 'Wake', NULL, NULL, 79, 1),
    (1000400, 'DarkWake', 'RTC', 'alarm', 70, 1);
INSERT INTO meta (key, value) VALUES ('backfill', '990000'), ('power_log', '998000'), ('other', 'x');
)sql";

// Every row of a query as "a|b|c" (NULL as "-").
QStringList rows(Database& db, const QString& query)
{
    // Reads every column as an optional string, so any query width works; NULL becomes "-" and the
    // values are joined with '|'.
    const auto values = db.query(query, {}, [](const Row& row) {
        QStringList values;
        for (int column = 0; column < sqlite3_column_count(row.statement); ++column) {
            const auto text = row.optionalString(column);
            values << text.value_or(QStringLiteral("-"));
        }
        return values.join(QLatin1Char('|'));
    });
    // Copies the result into a QStringList so it can be compared with a list literal.
    return QStringList(values.begin(), values.end());
}

// Parameterised over the store kinds listed by QUILLMERE_STORE_TEST_KINDS; store, folder, sql and
// count come from StoreTest.
class LegacyImportTest : public test::StoreTest {
protected:
    void SetUp() override
    {
        // The base setup must run first, because home() builds on its folder.
        StoreTest::SetUp();
        // The files have to sit in the default folder, or runOnce would not find them.
        folder_ = LegacyImport::defaultFolder(home());
        ASSERT_TRUE(QDir().mkpath(folder_));
    }

    // A home folder whose name holds every character that means something in a URI.
    QString home() const { return folder.filePath(QStringLiteral("home ?mode=rw&x=1#%41")); }
    QString legacyPath() const { return QDir(folder_).filePath(QStringLiteral("tessivane.sqlite")); }
    QString csvPath() const { return QDir(folder_).filePath(QStringLiteral("tessivane.csv")); }

    // Builds the predecessor's database from the schema and rows given.
    void writeLegacy(const char* schema, const char* history, std::int64_t version = LegacyImport::supportedVersion)
    {
        // Opening a Database on the path creates the file; it closes at the end of this scope,
        // before the import opens it.
        Database legacy(legacyPath());
        legacy.execute(schema);
        legacy.execute(history);
        // The version goes into user_version; the refusal test shows that 6 is rejected with
        // "expected 7".
        legacy.execute(QStringLiteral("PRAGMA user_version = ") + QString::number(version));
    }

    void writeCSV(const QByteArray& text) { test::writeFile(csvPath(), text); }

    QStringList storeRows(const QString& query) { return rows(store->database(), query); }

    QString folder_;
};

// Cutoff T = 1000000. Readings at 999000–999300 and at 999999 make 5; Idle is dropped and the row
// at T stays the store's own (charge 55). The sessions starting at 990000, 995000 and 999400 make
// 3, and 1000500 starts after T. The store's imported reading at 500 and its session at 400 are
// gone.
TEST_P(LegacyImportTest, CopiesHistoryBeforeTheFirstMeasuredReading)
{
    writeLegacy(legacySchema, legacyHistory);
    // The store's own: a measured reading at T, an imported reading and
    // session before it (rebuilt once, now replaced by the predecessor's),
    // an open session of its own, a power event the predecessor also has,
    // and its own power-log mark.
    sql("INSERT INTO readings (ts, charge, mode, imported) VALUES (?, 55, 'battery', 0), (500, 1, 'battery', 1)",
        {T});
    sql("INSERT INTO sessions (start_ts, last_ts, end_ts, mode, start_charge, end_charge, imported) VALUES "
        "(400, 500, 500, 'battery', 1, 1, 1), (?, ?, NULL, 'battery', 55, 55, 0)",
        {T, T});
    sql("INSERT INTO power_events (ts, kind) VALUES (998000, 'Sleep')");
    sql("INSERT INTO meta (key, value) VALUES ('power_log', 'mine')");
    // An open session in the predecessor's file, written after writeLegacy, to see how it is
    // closed.
    Database(legacyPath()).execute("INSERT INTO sessions (start_ts, last_ts, end_ts, mode, start_charge, end_charge) "
                                   "VALUES (995000, 995500, NULL, 'On battery', 60, 58)");
    // Snapshot of the source bytes, to prove the import never writes to it.
    const QByteArray before = test::readFile(legacyPath());

    // The fraction of the time is dropped: the marker reads 1700000000.
    const auto summary = LegacyImport::runOnce(folder_, *store, 1'700'000'000.9);

    ASSERT_TRUE(summary);
    EXPECT_EQ(*summary, (LegacyImport::Summary {.readings = 5, .sessions = 3, .appSamples = 2, .powerEvents = 2,
                                                .healthChecks = 0}));
    // Labels map as On battery to battery, Charging to charging, Fully charged to full and Plugged
    // in · Not charging to not_charging.
    EXPECT_EQ(storeRows("SELECT ts, charge, mode, remaining_mah, imported FROM readings ORDER BY ts"),
              (QStringList {"999000|80|battery|4000|1", "999100|81|charging|4100|1", "999200|100|full|-|1",
                            "999300|99|not_charging|4900|1", "999999|60|battery|-|1", "1000000|55|battery|-|0"}));
    // The predecessor's open session arrives closed at its last time, as the
    // store has an open session of its own; the one reaching T ends at T - 1.
    EXPECT_EQ(storeRows("SELECT start_ts, last_ts, end_ts, mode, imported FROM sessions ORDER BY start_ts"),
              (QStringList {"990000|991000|991000|battery|1", "995000|995500|995500|battery|1",
                            "999400|999999|999999|charging|1",
                            "1000000|1000000|-|battery|0"}));
    // mem_used is NULL, because the predecessor's sweeps have no such column; the sweep at 1000100
    // is past T.
    EXPECT_EQ(storeRows("SELECT ts, mode, total_cpu, mem_used FROM app_sweeps"),
              (QStringList {"999000|battery|12.5|-"}));
    // Only Mail and Notes: Odd has the unknown mode Idle, and the 1000100 sample is past T.
    EXPECT_EQ(storeRows("SELECT ts, app, cpu, power, gpu, mode FROM app_samples ORDER BY app"),
              (QStringList {"999000|Mail|10.0|2.0|-|battery", "999000|Notes|2.5|1.0|0.5|battery"}));
    // The 998000 Sleep the store already had keeps its empty cause and detail and is not counted,
    // so 2 events are copied; 1000400 is past T yet still arrives.
    EXPECT_EQ(storeRows("SELECT ts, kind, cause, detail FROM power_events ORDER BY ts"),
              (QStringList {"998000|Sleep|-|-", "998500|Wake|-|-", "1000400|DarkWake|RTC|alarm"}));
    // The taken-over history counts as a rewrite of all the past.
    EXPECT_EQ(storeRows("SELECT key, value FROM meta ORDER BY key"),
              (QStringList {"backfill|990000", "generation|1", "legacy_import|1700000000", "power_log|mine",
                            "rewritten|1 -9223372036854775808"}));
    // Byte for byte the same as before the import.
    EXPECT_EQ(test::readFile(legacyPath()), before);
    // Detached, and the connection trusts its schema again as before.
    EXPECT_EQ(storeRows("SELECT name FROM pragma_database_list"), QStringList {"main"});
    EXPECT_EQ(storeRows("PRAGMA trusted_schema"), QStringList {"1"});
}

// With no measured reading there is no cutoff, so every row with a known mode is copied: 6
// readings, 3 sessions, 3 samples (Odd dropped) and 3 events.
TEST_P(LegacyImportTest, WithoutMeasuredReadingsEverythingIsCopiedAndOpenSessionsStayOpen)
{
    writeLegacy(legacySchema, legacyHistory);
    sql("INSERT INTO readings (ts, charge, mode, imported) VALUES (500, 1, 'battery', 1)");

    // run takes the database and CSV paths, the store and an optional cutoff; here there is
    // neither CSV nor cutoff.
    const auto summary = LegacyImport::run(legacyPath(), std::nullopt, *store, std::nullopt);

    EXPECT_EQ(summary, (LegacyImport::Summary {.readings = 6, .sessions = 3, .appSamples = 3, .powerEvents = 3,
                                               .healthChecks = 0}));
    // Unlike with a cutoff, the store's own imported reading at 500 survives.
    EXPECT_EQ(storeRows("SELECT ts FROM readings WHERE ts <= 999000 ORDER BY ts"),
              (QStringList {"500", "999000"}));
    EXPECT_EQ(storeRows("SELECT start_ts, last_ts, end_ts FROM sessions ORDER BY start_ts"),
              (QStringList {"990000|991000|991000", "999400|1000300|1000300", "1000500|1000900|-"}));
    // run itself does not write the marker; only runOnce did so in these tests.
    EXPECT_EQ(store->meta(MetaKey::legacyImport), std::nullopt);
}

// What this store measured is its own; everything taken over arrives as
// imported, whatever flag the predecessor gave it, so the history still says
// from when this system measured, and the backfill waits for that.
TEST_P(LegacyImportTest, TheTakenOverHistoryCountsAsImported)
{
    writeLegacy(legacySchema, legacyHistory);

    // Both 0 and 1 flags in the source must come out as 1.
    ASSERT_TRUE(LegacyImport::runOnce(folder_, *store, 100));

    EXPECT_EQ(storeRows("SELECT DISTINCT imported FROM readings"), QStringList {"1"});
    EXPECT_EQ(storeRows("SELECT DISTINCT imported FROM sessions"), QStringList {"1"});
    // With true nothing is found; with false the earliest copied reading, 999000, is found.
    EXPECT_EQ(store->firstReadingTime(true), std::nullopt);
    EXPECT_EQ(store->firstReadingTime(false), 999000);
    EXPECT_EQ(store->firstMeasuredSessionStart(), std::nullopt);
}

// A link may point anywhere, so it is never read; the rest of the history
// is still worth having.
TEST_P(LegacyImportTest, ALinkInPlaceOfTheHealthFileSkipsOnlyTheHealthChecks)
{
    writeLegacy(legacySchema, legacyHistory);
    const QString elsewhere = folder.filePath(QStringLiteral("elsewhere.csv"));
    test::writeFile(elsewhere, "header\n1970-01-12T00:00:00Z,91,412,Normal\n");
    // A symbolic link to a file that does hold a valid check, so a skip proves the link was
    // refused.
    ASSERT_TRUE(QFile::link(elsewhere, csvPath()));
    test::LogCapture log;

    const auto summary = LegacyImport::runOnce(folder_, *store, 100);

    ASSERT_TRUE(summary);
    EXPECT_EQ(summary->readings, 6);
    EXPECT_EQ(summary->healthChecks, 0);
    EXPECT_EQ(count("health_checks"), 0);
    // The database part still completes, so the marker is written.
    EXPECT_EQ(store->meta(MetaKey::legacyImport), "100");
    EXPECT_TRUE(log.messages().contains("app.quillmere.Quillmere.recording: Old tracker health file is not a "
                                        "regular file, its health checks are skipped: "
                                        + csvPath()))
        << log.messages().join('\n').toStdString();
}

// Ten lines in the loop: its first would name day 00, which the replace moves to the day before,
// and the rest are days 1 to 9. Only the line after the cutoff and the malformed one are left out.
TEST_P(LegacyImportTest, ImportsHealthChecksBeforeTheCutoff)
{
    writeLegacy(legacySchema, "");
    QByteArray csv = "Date,Health,Cycles,Condition,Full,Nominal,Design\n";
    for (int i = 0; i < 10; ++i)
        csv += "2024-03-0" + QByteArray::number(i) + "T08:15:00Z," + QByteArray::number(90 + i) + ",400,Normal\r\n";
    csv.replace("2024-03-00", "2024-02-29");
    csv += "2024-03-12T00:00:00Z,80,500,Normal\n"; // at the cutoff
    csv += "not,a,check\n";
    writeCSV(csv);
    // Four checks of the store's own, at the same times as the CSV lines for days 1 to 4.
    for (int day = 1; day <= 4; ++day)
        sql("INSERT INTO health_checks (ts, health, cycles, condition) VALUES (?, 1, 1, 'Mine')",
            {march1 + (day - 1) * 86400});
    // After the tenth check, before the one of 2024-03-12.
    const std::int64_t cutoff = march1 + 10 * 86400;

    const auto summary = LegacyImport::run(legacyPath(), csvPath(), *store, cutoff);

    // The summary counts all ten checks before the cutoff, yet the table grows by six only: at the
    // four times the store already had, its Mine rows stay.
    EXPECT_EQ(summary.healthChecks, 10);
    EXPECT_EQ(count("health_checks"), 10);
    EXPECT_EQ(storeRows("SELECT condition, COUNT(*) FROM health_checks GROUP BY condition"),
              (QStringList {"Mine|4", "Normal|6"}));
}

TEST_P(LegacyImportTest, SecondRunImportsNothing)
{
    // The first run imports 6 readings, 3 sessions and 1 check, and writes the marker 100.
    writeLegacy(legacySchema, legacyHistory);
    // Before every reading, so also before the cutoff of a later run.
    writeCSV("header\n1970-01-12T00:00:00Z,91,412,Normal\n");
    ASSERT_TRUE(LegacyImport::runOnce(folder_, *store, 100));
    const QStringList everything = storeRows("SELECT (SELECT COUNT(*) FROM readings), (SELECT COUNT(*) FROM sessions),"
                                             " (SELECT COUNT(*) FROM health_checks), (SELECT value FROM meta WHERE "
                                             "key = 'legacy_import')");

    // With the marker set, nothing runs and nullopt comes back.
    EXPECT_EQ(LegacyImport::runOnce(folder_, *store, 200), std::nullopt);
    // Even a file that would now fail is not looked at.
    writeLegacy("CREATE TABLE x (y)", "", 6);
    // failure yields "(none)" when nothing throws, so the file was never opened.
    EXPECT_EQ(failure([&] { EXPECT_EQ(LegacyImport::runOnce(folder_, *store, 300), std::nullopt); }),
              "(none)");
    EXPECT_EQ(everything, (QStringList {"6|3|1|100"}));
    EXPECT_EQ(everything,
              storeRows("SELECT (SELECT COUNT(*) FROM readings), (SELECT COUNT(*) FROM sessions),"
                        " (SELECT COUNT(*) FROM health_checks), (SELECT value FROM meta WHERE key = 'legacy_import')"));

    // A repeat after an import whose marker was lost adds nothing twice.
    sql("DELETE FROM meta WHERE key = 'legacy_import'");
    QFile::remove(legacyPath());
    writeLegacy(legacySchema, legacyHistory);
    // Only the health check is counted again (1), while no history row is added twice.
    EXPECT_EQ(LegacyImport::runOnce(folder_, *store, 400),
              (LegacyImport::Summary {.readings = 0, .sessions = 0, .appSamples = 0, .powerEvents = 0,
                                      .healthChecks = 1}));
    EXPECT_EQ(count("sessions"), 3);
}

// The predecessor quit without folding its write-ahead log into the file:
// a connection that could write would fold it in when it closes.
TEST_P(LegacyImportTest, LeavesAPendingWriteAheadLogAlone)
{
    // A separate writer in another folder; autocheckpoint 0 keeps its changes in the -wal file.
    const QString writing = folder.filePath(QStringLiteral("writer/tessivane.sqlite"));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(writing).absolutePath()));
    Database writer(writing);
    writer.execute("PRAGMA journal_mode = WAL; PRAGMA wal_autocheckpoint = 0");
    writer.execute(legacySchema);
    writer.execute(legacyHistory);
    writer.execute("PRAGMA user_version = 7");
    // Copies the main file and its -wal while the writer is still open, so the copy carries a
    // pending log.
    for (const QString& suffix : {QString(), QStringLiteral("-wal")})
        ASSERT_TRUE(QFile::copy(writing + suffix, legacyPath() + suffix));
    const QByteArray before = test::readFile(legacyPath());

    const auto summary = LegacyImport::runOnce(folder_, *store, 100);

    ASSERT_TRUE(summary);
    // 6 readings show that the rows in the log were read.
    EXPECT_EQ(summary->readings, 6);
    // The log was not folded into the main file.
    EXPECT_EQ(test::readFile(legacyPath()), before);
}

TEST_P(LegacyImportTest, WithoutADatabaseNothingHappens)
{
    // A CSV alone is not enough: without a database, not even health checks are taken.
    writeCSV("header\n2024-03-01T08:15:00Z,91,412,Normal\n");

    EXPECT_EQ(LegacyImport::runOnce(folder_, *store, 100), std::nullopt);

    EXPECT_EQ(count("health_checks"), 0);
    EXPECT_EQ(store->meta(MetaKey::legacyImport), std::nullopt);
}

// Idle and battery (the store's own label) are both unknown to the import; with the Idle reading
// these make the two skipped.
TEST_P(LegacyImportTest, SessionWithAnUnknownModeIsSkippedAndTheRestImported)
{
    writeLegacy(legacySchema, legacyHistory);
    Database(legacyPath()).execute("INSERT INTO sessions (start_ts, last_ts, end_ts, mode, start_charge, end_charge)"
                                   " VALUES (995000, 995100, 995100, 'Idle', 1, 1), (996000, 996100, 996100, 'battery', 1, 1)");
    test::LogCapture log;

    const auto summary = LegacyImport::runOnce(folder_, *store, 100);

    ASSERT_TRUE(summary);
    // 3 sessions: the two added with an unknown mode are left out.
    EXPECT_EQ(summary->sessions, 3);
    EXPECT_EQ(summary->readings, 6);
    EXPECT_EQ(storeRows("SELECT start_ts FROM sessions ORDER BY start_ts"),
              (QStringList {"990000", "999400", "1000500"}));
    EXPECT_EQ(store->meta(MetaKey::legacyImport), "100");
    EXPECT_TRUE(log.messages().contains(
        "app.quillmere.Quillmere.recording: Skipped 2 old tracker sessions with an unknown power mode"))
        << log.messages().join('\n').toStdString();
}

TEST_P(LegacyImportTest, RefusesFilesItCannotTrust)
{
    struct Case {
        const char* name;
        const char* schema;
        std::int64_t version;
        QString error;
    };
    const QString base = QString::fromUtf8(legacySchema);
    // Removes the CREATE TABLE of the named table, through its closing ");", and appends the
    // replacement in its place.
    const auto replacing = [&](const char* table, const QString& with) {
        QString schema = base;
        const qsizetype at = schema.indexOf(QStringLiteral("CREATE TABLE %1 (").arg(table));
        // Length runs from the table's statement to the end of ");", hence + 2 - at.
        schema.remove(at, schema.indexOf(QStringLiteral(");"), at) + 2 - at);
        return (schema + with).toUtf8();
    };
    const QByteArray readingsView = replacing("readings",
        "CREATE TABLE hidden (ts, charge, mode, dark_wake, remaining_mah, full_mah, voltage_mv, amperage_ma, "
        "battery_mw, system_mw, not_charging_reason, thermal, thermal_limited_s, battery_temp, chip_temp, imported);"
        "INSERT INTO hidden VALUES (1, 2, 'On battery', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);"
        "CREATE VIEW readings AS SELECT * FROM hidden;");
    // A trigger named meta takes that name, so the import finds no table meta at all.
    const QByteArray metaTrigger = replacing("meta",
        "CREATE TRIGGER meta AFTER INSERT ON readings BEGIN DELETE FROM sessions; END;");
    const QByteArray eventsVirtual = replacing("power_events",
        "CREATE VIRTUAL TABLE power_events USING fts5(ts, kind, cause, detail, charge, on_battery);");
    const Case cases[] = {
        {"a view in place of readings", readingsView.constData(), 7,
         "Old tracker database's readings is not a plain table (view)"},
        {"a trigger in place of meta", metaTrigger.constData(), 7, "Old tracker database has no table meta"},
        {"a virtual table in place of power events", eventsVirtual.constData(), 7,
         "Old tracker database's power_events is not a plain table (virtual)"},
        {"an older version", legacySchema, 6, "Old tracker database is version 6, expected 7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes the previous case's file, so writeLegacy builds a fresh one.
        QFile::remove(legacyPath());
        writeLegacy(c.schema, "", c.version);
        const QByteArray before = test::readFile(legacyPath());

        // The message must match exactly, for each kind of refusal.
        EXPECT_EQ(failure([&] { LegacyImport::runOnce(folder_, *store, 100); }), c.error);

        // After a refusal, the source, the store's rows, the marker and the connection's state all
        // stay as before.
        EXPECT_EQ(test::readFile(legacyPath()), before);
        EXPECT_EQ(count("readings"), 0);
        EXPECT_EQ(store->meta(MetaKey::legacyImport), std::nullopt);
        EXPECT_EQ(storeRows("SELECT name FROM pragma_database_list"), QStringList {"main"});
        EXPECT_EQ(storeRows("PRAGMA trusted_schema"), QStringList {"1"});
    }
}

TEST_P(LegacyImportTest, FailedCopyLeavesNothingBehind)
{
    struct Case {
        const char* name;
        QByteArray csv; // written when not empty
        const char* dropColumn; // the predecessor's statement that breaks a copy, or none
        const char* error;
    };
    // One failure comes from the CSV and one from the database copy; both must roll back
    // everything.
    const Case cases[] = {
        {"not UTF-8", "header\n2024-03-01T08:15:00Z,91,412,Norm\xff\n", nullptr, "not UTF-8"},
        {"a missing column", {}, "ALTER TABLE app_samples DROP COLUMN gpu", "no such column: gpu"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(legacyPath());
        QFile::remove(csvPath());
        writeLegacy(legacySchema, legacyHistory);
        if (c.dropColumn)
            Database(legacyPath()).execute(c.dropColumn);
        if (!c.csv.isEmpty())
            writeCSV(c.csv);

        // contains rather than equality, as the message may carry more text around the cause.
        EXPECT_TRUE(failure([&] { LegacyImport::runOnce(folder_, *store, 100); }).contains(c.error));

        // Zero in all four tables: the history copied before the failure is undone as well, and no
        // marker is written.
        EXPECT_EQ(count("readings") + count("sessions") + count("power_events") + count("meta"), 0);
        EXPECT_EQ(storeRows("SELECT name FROM pragma_database_list"), QStringList {"main"});
    }
    // Not a database at all.
    QFile::remove(legacyPath());
    // 4096 bytes of x with no SQLite header.
    test::writeFile(legacyPath(), QByteArray(4096, 'x'));
    EXPECT_EQ(failure([&] { LegacyImport::runOnce(folder_, *store, 100); }), "file is not a database");
}

// Instantiates every TEST_P above once for each store kind.
QUILLMERE_STORE_TEST_KINDS(LegacyImportTest);

TEST(LegacyImport, DefaultFolder)
{
    // Appends the fixed folder below the given home.
    EXPECT_EQ(LegacyImport::defaultFolder("/home/ana"), "/home/ana/Library/Application Support/Tessivane");
}

// Each line follows a header, since the first line is always taken as one. The fields are time,
// health, cycles and condition, then optional full, nominal and design capacities.
TEST(LegacyImport, HealthCheckLines)
{
    struct Case {
        const char* name;
        QString line;
        std::optional<HealthCheck> check;
    };
    const auto check = [](std::int64_t ts, std::int64_t health, std::int64_t cycles, const char* condition,
                          std::optional<std::int64_t> full = std::nullopt,
                          std::optional<std::int64_t> nominal = std::nullopt,
                          std::optional<std::int64_t> design = std::nullopt) {
        return std::optional(HealthCheck {ts, health, cycles, condition, full, nominal, design});
    };
    // Offsets are turned into UTC times, and one sign is allowed. A capacity that is not an
    // integer becomes nullopt, and fields beyond the seventh are ignored. A line is refused for
    // fewer than four fields, fractional seconds, a missing or colonless zone, an impossible date
    // or hour, a suffix, two signs, a space inside, overflow or non-ASCII digits.
    const Case cases[] = {
        {"clean, two capacities", "2024-03-01T08:15:00Z, 91, 412, Normal, 4100, , 5000",
         check(march1, 91, 412, "Normal", 4100, std::nullopt, 5000)},
        {"quoted, byte-order mark, trailing spaces",
         "\uFEFF\"2024-03-01T08:15:00Z\",\"91\" , \"412\",\"Service Recommended\"  ",
         check(march1, 91, 412, "Service Recommended")},
        {"offset east", "2024-03-01T10:15:00+02:00,91,412,Normal", check(march1, 91, 412, "Normal")},
        {"offset west, across midnight", "2024-02-29T23:45:00-08:30,91,412,Normal", check(march1, 91, 412, "Normal")},
        {"signs", "2024-03-01T08:15:00Z,+91,-1,Normal,+4100", check(march1, 91, -1, "Normal", 4100)},
        {"capacities that are no integers", "2024-03-01T08:15:00Z,91,412,,4.1,x,+-5",
         check(march1, 91, 412, "")},
        {"extra fields", "2024-03-01T08:15:00Z,91,412,Normal,1,2,3,4", check(march1, 91, 412, "Normal", 1, 2, 3)},
        {"before 1970", "1969-12-31T23:59:59Z,91,412,Normal", check(-1, 91, 412, "Normal")},
        {"three fields", "2024-03-01T08:15:00Z,91,412", std::nullopt},
        {"fractional seconds", "2024-03-01T08:15:00.5Z,91,412,Normal", std::nullopt},
        {"no zone", "2024-03-01T08:15:00,91,412,Normal", std::nullopt},
        {"a date that does not exist", "2023-02-29T08:15:00Z,91,412,Normal", std::nullopt},
        {"an hour that does not exist", "2024-03-01T24:00:00Z,91,412,Normal", std::nullopt},
        {"zone without colon", "2024-03-01T10:15:00+0200,91,412,Normal", std::nullopt},
        {"health with a unit", "2024-03-01T08:15:00Z,91%,412,Normal", std::nullopt},
        {"health with two signs", "2024-03-01T08:15:00Z,+-91,412,Normal", std::nullopt},
        {"cycles with a space inside", "2024-03-01T08:15:00Z,91,4 12,Normal", std::nullopt},
        {"cycles too large", "2024-03-01T08:15:00Z,91,99999999999999999999,Normal", std::nullopt},
        {"health of Arabic digits", "2024-03-01T08:15:00Z,\u0669\u0661,412,Normal", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto checks = LegacyImport::healthChecks("header\n" + c.line);
        // Compares the first check, or nullopt when the line was refused.
        EXPECT_EQ(checks.empty() ? std::nullopt : std::optional(checks.front()), c.check);
        // One line never yields more than one check.
        EXPECT_LE(checks.size(), 1u);
    }
}

TEST(LegacyImport, HealthCheckFileLayout)
{
    const QString line = QStringLiteral("2024-03-01T08:15:00Z,91,412,Normal");
    struct Case {
        const char* name;
        QString csv;
        std::size_t checks;
    };
    // The first non-empty line is the header even when it looks like a check. Breaks may be LF,
    // CR, CRLF, VT, FF, NEL, LS or PS, and a malformed line is skipped without stopping the rest.
    const Case cases[] = {
        {"empty", "", 0},
        {"header only", "Date,Health,Cycles,Condition\r\n", 0},
        {"a check in the first line is the header", line + "\n" + line, 1},
        {"empty lines before the header", "\n\r\n\n" + line + "\n" + line + "\n\n", 1},
        {"line feeds", "h\n" + line + "\n" + line, 2},
        {"carriage returns", "h\r" + line + "\r" + line + "\r", 2},
        {"carriage returns and line feeds", "h\r\n" + line + "\r\n" + line + "\r\n", 2},
        {"vertical tab and form feed", "h\v" + line + "\f" + line, 2},
        {"next line", "h\u0085" + line + "\u0085" + line, 2},
        {"line and paragraph separators", "h\u2028" + line + "\u2029" + line, 2},
        {"a bad line between good ones", "h\n" + line + "\nbroken,line\n" + line, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto checks = LegacyImport::healthChecks(c.csv);
        ASSERT_EQ(checks.size(), c.checks);
        for (const HealthCheck& check : checks)
            EXPECT_EQ(check, (HealthCheck {march1, 91, 412, "Normal"}));
    }
}

} // namespace
} // namespace QUILLMERE_UNIT_ID
} // namespace
} // namespace quillmere
