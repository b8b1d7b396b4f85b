#include "QuillmereStorage/Database.h"
#include "QuillmereStorage/BatteryStore.h"
#include "QuillmereStorage/Schema.h"
#include "QuillmereStorage/StoreStatements.h"

#include "DatabaseFailure.h"
#include "TestSupport/TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <optional>

using namespace quillmere;
namespace {
namespace QUILLMERE_UNIT_ID {

using test::failure;

namespace {

QByteArray fixture(const char* name)
{
    return test::readFile(test::fixturePath(QString::fromLatin1(name)));
}

// A history file as a program of the given version left it, made from that
// version's own schema text; with rows, the history in history-rows.sql.
void writeOldFile(const QString& path, int version, bool withRows)
{
    Database db(path);
    db.execute("PRAGMA journal_mode = WAL");
    if (version >= 1)
        db.execute(fixture("schema-v1.sql"));
    if (version >= 2)
        db.execute(fixture("schema-v2-added.sql"));
    if (version >= 3)
        db.execute(fixture("schema-v3-added.sql"));
    if (version >= 5)
        db.execute(fixture("schema-v5-added.sql"));
    // Version 6 only made the health checks' table anew.
    if (version >= 6)
        db.execute(Schema::migrations[5]);
    if (withRows)
        db.execute(fixture("history-rows.sql"));
    db.execute("PRAGMA user_version = " + QString::number(version));
}

// Every table's columns and every index, in a form to compare: what a reader
// of the file depends on, whatever text created it.
std::vector<QString> shape(Database& db)
{
    std::vector<QString> lines = db.query(
        "SELECT m.name, c.cid, c.name, c.type, c.\"notnull\", c.dflt_value, c.pk "
        "FROM sqlite_master m JOIN pragma_table_info(m.name) c "
        "WHERE m.type = 'table' ORDER BY m.name, c.cid",
        {}, [](const Row& row) {
            QStringList fields;
            for (int i = 0; i < 7; ++i)
                fields << (row.isNull(i) ? QStringLiteral("NULL") : row.string(i));
            return fields.join(QLatin1Char(' '));
        });
    const std::vector<QString> indexes = db.query(
        "SELECT m.name, i.name, i.\"unique\", group_concat(c.name) "
        "FROM sqlite_master m JOIN pragma_index_list(m.name) i JOIN pragma_index_info(i.name) c "
        "WHERE m.type = 'table' GROUP BY m.name, i.name ORDER BY m.name, i.name",
        {}, [](const Row& row) {
            return QStringLiteral("index %1 %2 unique=%3 on %4")
                .arg(row.string(0), row.string(1), row.string(2), row.string(3));
        });
    lines.insert(lines.end(), indexes.begin(), indexes.end());
    const std::vector<QString> keyed =
        db.query("SELECT name FROM pragma_table_list WHERE schema = 'main' AND wr = 1 ORDER BY name", {},
                 [](const Row& row) { return QStringLiteral("without row ids ") + row.string(0); });
    lines.insert(lines.end(), keyed.begin(), keyed.end());
    return lines;
}

std::vector<QString> currentShape()
{
    Database db = Database::inMemory();
    db.execute(fixture("schema-current.sql"));
    return shape(db);
}

struct Check {
    std::int64_t ts;
    std::int64_t health;
    std::optional<std::int64_t> cycles;
    QString condition;
    std::optional<std::int64_t> fullMAh;
    friend bool operator==(const Check&, const Check&) = default;
};

std::vector<Check> healthChecks(Database& db)
{
    return db.query("SELECT ts, health, cycles, condition, full_mah FROM health_checks ORDER BY ts", {},
                    [](const Row& row) {
                        return Check{row.integer(0), row.integer(1), row.optionalInt(2), row.string(3),
                                     row.optionalInt(4)};
                    });
}

struct Sweep {
    std::int64_t ts;
    double totalCPU;
    std::optional<double> totalPower;
    friend bool operator==(const Sweep&, const Sweep&) = default;
};

struct Sample {
    std::int64_t ts;
    QString app;
    double cpu;
    std::optional<double> power;
    friend bool operator==(const Sample&, const Sample&) = default;
};

std::vector<Sweep> sweeps(Database& db)
{
    return db.query("SELECT ts, total_cpu, total_power FROM app_sweeps ORDER BY ts", {},
                    [](const Row& row) { return Sweep{row.integer(0), row.real(1), row.optionalDouble(2)}; });
}

std::vector<Sample> samples(Database& db)
{
    return db.query("SELECT ts, app, cpu, power FROM app_samples ORDER BY ts, app", {}, [](const Row& row) {
        return Sample{row.integer(0), row.string(1), row.real(2), row.optionalDouble(3)};
    });
}

// Every column of every app sample, with the storage class SQLite gives it,
// in key order: what a move of the table must keep exactly.
struct StoredSample {
    std::int64_t ts;
    QString app;
    double cpu;
    std::optional<double> power;
    std::optional<double> gpu;
    QString mode;
    QString classes;
    friend bool operator==(const StoredSample&, const StoredSample&) = default;
};

std::vector<StoredSample> storedSamples(Database& db)
{
    return db.query("SELECT ts, app, cpu, power, gpu, mode, "
                    "typeof(ts) || typeof(app) || typeof(cpu) || typeof(power) || typeof(gpu) || typeof(mode) "
                    "FROM app_samples ORDER BY ts, app",
                    {}, [](const Row& row) {
                        return StoredSample {row.integer(0), row.string(1),         row.real(2), row.optionalDouble(3),
                                             row.optionalDouble(4), row.string(5), row.string(6)};
                    });
}

bool samplesKeepRowIds(Database& db)
{
    return db.queryFirst("SELECT wr FROM pragma_table_list WHERE schema = 'main' AND name = 'app_samples'", {},
                         [](const Row& row) { return row.integer(0) == 0; })
        .value();
}

// A version 6 file whose samples hold awkward figures and enough rows to
// fill many pages.
void writeVersion6WithSamples(const QString& path)
{
    writeOldFile(path, 6, true);
    Database db(path);
    db.execute("INSERT INTO app_samples VALUES (500, 'Zed', 0.1, NULL, 0.30000000000000004, 'full'),"
               "(500, '', 1e-300, -0.0, 12.25, 'not_charging'), (500, 'Ünïcode ☃', 3, 3, 3, 'battery')");
    db.execute("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
               "INSERT INTO app_samples SELECT 1000 + i / 30, 'App ' || (i % 30), i / 7.0, "
               "CASE WHEN i % 3 = 0 THEN NULL ELSE i / 3.0 END, i % 5, 'battery' FROM n");
}

} // namespace

TEST(Schema, EveryOlderFileReachesTheCurrentFormat)
{
    const std::vector<Sweep> asStored = {
        {100, 6010, 12.5}, {200, 30, 7020}, {300, 5500, std::nullopt}, {400, 4000, 4000}};
    const std::vector<Sample> storedSamples = {
        {100, "Mail", 10, 10.5},  {100, "Runaway", 6000, 2.0},     {200, "Editor", 10, 20},
        {200, "Spike", 20, 7000}, {300, "Busy", 5500, std::nullopt}, {400, "Heavy", 4000, 4000}};
    // The impossible samples left their sweeps' totals and read 0; a NULL
    // total stays NULL; the heavy but real sweep 400 is as it was.
    const std::vector<Sweep> repaired = {{100, 10, 10.5}, {200, 10, 20}, {300, 0, std::nullopt}, {400, 4000, 4000}};
    const std::vector<Sample> repairedSamples = {
        {100, "Mail", 10, 10.5}, {100, "Runaway", 0, 0}, {200, "Editor", 10, 20},
        {200, "Spike", 0, 0},    {300, "Busy", 0, 0},    {400, "Heavy", 4000, 4000}};
    struct Case {
        int version;
        bool withRows;
        std::vector<Sweep> sweeps;
        std::vector<Sample> samples;
    };
    const Case cases[] = {
        {0, false, {}, {}},
        {1, true, repaired, repairedSamples},
        {2, true, repaired, repairedSamples},
        {3, true, repaired, repairedSamples},
        // Version 4 files were repaired when they reached 4: the repair does
        // not run again.
        {4, true, asStored, storedSamples},
        {5, true, asStored, storedSamples},
        {6, true, asStored, storedSamples},
    };
    const std::vector<Check> storedChecks = {{60, 91, 213, "Normal", 4512}, {120, 90, 214, "Normal", std::nullopt}};
    const std::vector<QString> current = currentShape();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        QTemporaryDir folder;
        ASSERT_TRUE(folder.isValid());
        const QString path = folder.filePath("Quillmere.sqlite");
        writeOldFile(path, c.version, c.withRows);

        Database db(path);
        Schema::migrate(db);
        EXPECT_EQ(db.userVersion(), 7);
        EXPECT_EQ(shape(db), current);
        EXPECT_EQ(sweeps(db), c.sweeps);
        EXPECT_EQ(samples(db), c.samples);
        // Health checks keep their rows through the rebuild of their table,
        // which then takes a check without a cycle count.
        EXPECT_EQ(healthChecks(db), c.withRows ? storedChecks : std::vector<Check>{});
        db.execute("INSERT INTO health_checks (ts, health, cycles, condition) VALUES (180, 90, NULL, 'Normal')");
        EXPECT_EQ(healthChecks(db).back(), (Check{180, 90, std::nullopt, "Normal", std::nullopt}));
        if (c.withRows) {
            EXPECT_EQ(db.queryFirst("SELECT charge FROM readings WHERE ts = 50", {},
                                    [](const Row& row) { return row.integer(0); }),
                      80);
            EXPECT_EQ(db.queryFirst("SELECT value FROM meta WHERE key = 'last_cleanup'", {},
                                    [](const Row& row) { return row.string(0); }),
                      "2026-03-01");
        }
    }
}

TEST(Schema, FilesItCannotMigrateAreLeftUntouched)
{
    struct Case {
        int version;
        QString message;
    };
    const Case cases[] = {
        {7, "(none)"},
        {8, "Database version 8 is newer than this app (7)"},
        {2147483647, "Database version 2147483647 is newer than this app (7)"},
        {-1, "Database version -1 is not valid"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        QTemporaryDir folder;
        ASSERT_TRUE(folder.isValid());
        const QString path = folder.filePath("Quillmere.sqlite");
        {
            Database db(path);
            db.execute("PRAGMA journal_mode = WAL");
            db.execute(fixture("schema-current.sql"));
            db.execute(fixture("history-rows.sql"));
            db.execute("PRAGMA user_version = " + QString::number(c.version));
        }
        const QByteArray before = test::readFile(path);
        {
            Database db(path);
            db.execute("PRAGMA journal_mode = WAL");
            EXPECT_EQ(failure([&] { Schema::migrate(db); }), c.message);
            EXPECT_EQ(db.userVersion(), c.version);
        }
        EXPECT_EQ(test::readFile(path), before);
    }
}

TEST(Schema, FailedStepIsRolledBackAndLaterStepsStayDone)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath("Quillmere.sqlite");
    writeOldFile(path, 3, true);
    {
        // One column of script 5 already there: script 5 fails at its last line.
        Database db(path);
        db.execute("ALTER TABLE app_sweeps ADD COLUMN idle_s INTEGER");
    }
    Database db(path);
    EXPECT_EQ(failure([&] { Schema::migrate(db); }), "duplicate column name: idle_s");
    // Script 4 committed; script 5 left nothing behind.
    EXPECT_EQ(db.userVersion(), 4);
    EXPECT_EQ(sweeps(db).front(), (Sweep{100, 10, 10.5}));
    EXPECT_EQ(db.query("SELECT name FROM pragma_table_info('app_sweeps') WHERE cid >= 5", {},
                       [](const Row& row) { return row.string(0); }),
              (std::vector<QString>{"idle_s"}));
}

TEST(Schema, TwoProgramsOpeningOneNewFileBothSucceed)
{
    // Both probes wait at a line, so their opens start together. Left alone,
    // one usually finishes before the other starts; so in one round of three
    // a third connection holds the write lock for a moment, and both probes
    // find version 0 and queue for the lock behind it; and in another it
    // reads the brand-new file for a moment, as a program that just opened
    // it does, so both probes meet a reader at the switch to write-ahead
    // logging, which SQLite's busy timeout does not cover. Hundreds of
    // rounds, so a collision shows. The two probes live through all the
    // rounds, each opening the round's new file when told to.
    enum class Third { none, writing, reading };
    std::array<std::unique_ptr<QProcess>, 2> probes;
    for (auto& probe : probes) {
        probe = std::make_unique<QProcess>();
        probe->start(QStringLiteral(OPEN_PROBE));
        ASSERT_TRUE(probe->waitForReadyRead(30000));
        ASSERT_EQ(probe->readLine(), "ready\n");
    }
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    for (int round = 0; round < 300; ++round) {
        const Third third = std::array {Third::writing, Third::none, Third::reading}[round % 3];
        SCOPED_TRACE(QStringLiteral("round %1%2")
                         .arg(round)
                         .arg(third == Third::writing ? ", write lock held"
                                                      : third == Third::reading ? ", read lock held" : "")
                         .toStdString());
        const QString path = folder.filePath(QStringLiteral("%1/Quillmere.sqlite").arg(round));
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
        std::optional<Database> holder;
        if (third == Third::writing) {
            holder.emplace(path);
            holder->execute("PRAGMA journal_mode = WAL; BEGIN IMMEDIATE");
        } else if (third == Third::reading) {
            holder.emplace(path);
            holder->execute("BEGIN; SELECT count(*) FROM sqlite_master");
        }
        for (auto& probe : probes)
            probe->write(path.toUtf8() + '\n');
        if (holder) {
            // Well inside the probes' busy timeout.
            test::processEventsFor(std::chrono::milliseconds(50));
            holder->execute(third == Third::writing ? "ROLLBACK" : "COMMIT");
        }
        for (auto& probe : probes) {
            while (!probe->canReadLine())
                ASSERT_TRUE(probe->waitForReadyRead(60000));
            EXPECT_EQ(QString::fromUtf8(probe->readLine()), "7\n");
        }
        holder.reset();
        Database db(path);
        EXPECT_EQ(db.userVersion(), 7);
        EXPECT_EQ(shape(db), currentShape());
    }
    for (auto& probe : probes) {
        probe->closeWriteChannel();
        ASSERT_TRUE(probe->waitForFinished(30000));
        EXPECT_EQ(probe->exitCode(), 0);
    }
}

TEST(Schema, SamplesMovedOutOfTheRowIdTableKeepEveryRowAndValue)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath("Quillmere.sqlite");
    writeVersion6WithSamples(path);
    Database db(path);
    const std::vector<StoredSample> before = storedSamples(db);
    ASSERT_EQ(before.size(), 3009u);
    ASSERT_TRUE(samplesKeepRowIds(db));

    Schema::migrate(db);

    EXPECT_EQ(db.userVersion(), 7);
    EXPECT_FALSE(samplesKeepRowIds(db));
    EXPECT_EQ(storedSamples(db), before);
    // The key still holds: a second sample of one app in one sweep is refused.
    EXPECT_EQ(failure([&] { db.execute("INSERT INTO app_samples VALUES (500, 'Zed', 1, 1, 1, 'full')"); }),
              "UNIQUE constraint failed: app_samples.ts, app_samples.app");
}

TEST(Schema, AFailedMoveOfTheSamplesLeavesTheFileAsItWas)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath("Quillmere.sqlite");
    writeVersion6WithSamples(path);
    std::vector<StoredSample> before;
    {
        // A disk that fills up while the samples are copied.
        Database db(path);
        before = storedSamples(db);
        const std::int64_t pages =
            db.queryFirst("PRAGMA page_count", {}, [](const Row& row) { return row.integer(0); }).value();
        db.execute("PRAGMA max_page_count = " + QString::number(pages + 2));
        EXPECT_EQ(failure([&] { Schema::migrate(db); }), "database or disk is full");
        EXPECT_EQ(db.userVersion(), 6);
        EXPECT_TRUE(samplesKeepRowIds(db));
        EXPECT_EQ(storedSamples(db), before);
        EXPECT_EQ(db.query("SELECT name FROM sqlite_master WHERE tbl_name LIKE 'app_samples%' ORDER BY name", {},
                           [](const Row& row) { return row.string(0); }),
                  (std::vector<QString> {"app_samples", "sqlite_autoindex_app_samples_1"}));
    }
    // With room again, the next open finishes the move.
    Database db(path);
    Schema::migrate(db);
    EXPECT_EQ(db.userVersion(), 7);
    EXPECT_EQ(storedSamples(db), before);
}

// A program of the former version that is running while another moves the
// samples: its statements, prepared on the former table, are prepared again
// by SQLite, so it goes on writing and reading samples, and the other sees them.
TEST(Schema, AProgramStartedBeforeTheMoveKeepsWritingAndReadingSamples)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath("Quillmere.sqlite");
    writeVersion6WithSamples(path);
    Database former(path);
    former.keepPrepared(StoreSQL::saveSample);
    const QString readSamples = QLatin1String(StoreSQL::samplesSelect) + QLatin1String(StoreSQL::samplesRange)
        + QLatin1String(StoreSQL::samplesOrder);
    former.keepPrepared(readSamples);
    const auto apps = [&](Database& db) {
        return db.query(readSamples, {std::int64_t(400), std::int64_t(2000)},
                        [](const Row& row) { return row.string(2); });
    };
    former.run(StoreSQL::saveSample, {std::int64_t(450), QStringLiteral("Before"), 1.5, 2.5, 0.0, QStringLiteral("battery")});
    const std::vector<QString> seenBefore = apps(former);

    const auto store = BatteryStore::open(path);
    EXPECT_EQ(store->database().userVersion(), 7);
    EXPECT_FALSE(samplesKeepRowIds(store->database()));

    former.run(StoreSQL::saveSample, {std::int64_t(460), QStringLiteral("After"), 1.5, 2.5, 0.0, QStringLiteral("battery")});
    std::vector<QString> expected = seenBefore;
    expected.insert(std::find(expected.begin(), expected.end(), QStringLiteral("Before")) + 1, QStringLiteral("After"));
    EXPECT_EQ(apps(former), expected);
    EXPECT_EQ(apps(store->database()), expected);
    EXPECT_EQ(store->appSamples(460, 461).size(), 1u);
}
} // namespace QUILLMERE_UNIT_ID
} // namespace
