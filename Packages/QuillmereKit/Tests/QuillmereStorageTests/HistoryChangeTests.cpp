/*
 * Checks how the store counts rewrites of past history and how it moves a history generation kept
 * in the database file. latestRewrite is expected to report a running count of imported batches
 * together with the earliest time of the latest batch, and to throw when the stored value cannot
 * be read. Two connections on one file show that dataVersion moves only for another connection's
 * commit, while changesMade counts a connection's own rows. The last test reopens the file after
 * each kind of history write, so the generation is read from disk rather than from the writer.
 */
#include "QuillmereStorage/BatteryStore.h"
#include "QuillmereStorage/DatabaseError.h"

#include <QTemporaryDir>

#include <functional>

#include <gtest/gtest.h>

namespace quillmere {
namespace {
namespace QUILLMERE_UNIT_ID {
namespace {

// Only the time varies; every reading is an imported one on battery at 50%, so the tests differ by
// time alone.
ReadingRecord reading(std::int64_t ts)
{
    return ReadingRecord {.ts = ts, .charge = 50, .mode = PowerMode::onBattery, .imported = true};
}

// Imported readings count as rewrites of the past, from the earliest of them.
TEST(HistoryRewrites, ImportedReadingsAreCounted)
{
    BatteryStore store(std::make_unique<Database>(QStringLiteral(":memory:")));
    EXPECT_EQ(store.latestRewrite(), std::nullopt);
    // An empty batch is not a rewrite: the result stays nullopt.
    store.addImportedReadings({});
    EXPECT_EQ(store.latestRewrite(), std::nullopt);
    // The batch's order does not matter: of 5000, 3000 and 4000 the earliest, 3000, is reported,
    // with a count of 1.
    store.addImportedReadings({reading(5000), reading(3000), reading(4000)});
    EXPECT_EQ(store.latestRewrite(), (BatteryStore::Rewrite {1, 3000}));
    // The time is the earliest of this batch alone, 9000, not the earliest over all batches, while
    // the count goes on to 2.
    store.addImportedReadings({reading(9000)});
    EXPECT_EQ(store.latestRewrite(), (BatteryStore::Rewrite {2, 9000}));

    // A stored value the store cannot read as a rewrite must surface as a DatabaseError, not as
    // nullopt.
    store.setMeta(MetaKey::historyRewritten, QStringLiteral("2"));
    EXPECT_THROW(store.latestRewrite(), DatabaseError);
}

// Another connection's commit moves the data version; our own changes are
// counted apart: a reading and the history's generation it moves.
TEST(HistoryRewrites, VersionsOfTwoConnections)
{
    // A real file is needed, because both connections must open the same database.
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("Quillmere.sqlite"));
    const auto writer = BatteryStore::open(path);
    const auto reader = BatteryStore::open(path);
    // Baselines taken after both connections are open, so that the opens themselves are not
    // counted.
    const std::int64_t version = reader->database().dataVersion();
    const std::int64_t readerChanges = reader->database().changesMade();
    const std::int64_t writerChanges = writer->database().changesMade();

    writer->saveReading(reading(1000));
    EXPECT_NE(reader->database().dataVersion(), version);
    EXPECT_EQ(reader->database().changesMade(), readerChanges);
    // Two rows for one saved reading: the reading and the generation it moves.
    EXPECT_EQ(writer->database().changesMade(), writerChanges + 2);

    const std::int64_t seen = reader->database().dataVersion();
    EXPECT_EQ(reader->database().dataVersion(), seen);
    reader->saveReading(reading(2000));
    // The reader's own commit leaves its dataVersion unchanged, so only changesMade can show a
    // connection's own writes.
    EXPECT_EQ(reader->database().dataVersion(), seen);
    EXPECT_EQ(reader->database().changesMade(), readerChanges + 2);
}

// The generation lives in the file: a connection opened afresh sees what
// every write through any other moved it to, and writes of meta alone leave it.
TEST(HistoryRewrites, EveryWriteOfHistoryMovesTheGeneration)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("Quillmere.sqlite"));
    const auto writer = BatteryStore::open(path);
    // A fresh file starts at generation 0.
    EXPECT_EQ(BatteryStore::open(path)->historyGeneration(), 0);

    // The session's id is filled in by the "a new session" write, so the next entry updates that
    // row rather than adding another.
    SessionRecord dark = SessionRecord::opening(500, PowerMode::onBattery, true, 50, std::nullopt);
    AppSweep sweep;
    sweep.ts = 600;
    // The entries run in order and share dark and sweep, so reordering them breaks the session
    // update.
    const std::pair<const char*, std::function<void()>> writes[] = {
        {"a reading", [&] { writer->saveReading(reading(1000)); }},
        {"a new session", [&] { dark.id = writer->saveSession(dark); }},
        {"a session updated", [&] { dark.end = dark.last = 560; writer->saveSession(dark); }},
        {"imported readings", [&] { writer->addImportedReadings({reading(400)}); }},
        {"a sweep", [&] { writer->saveSweep(sweep); }},
        {"power events", [&] { writer->addPowerEvents({{700, PowerEventKind::sleep}}); }},
        {"a health check", [&] { writer->saveHealthCheck({800, 95, 10, QStringLiteral("Normal")}); }},
        {"wake requests", [&] { writer->addWakeRequests({{900, QStringLiteral("p"), QStringLiteral("r"), {}, 950}}); }},
        {"a live blocker", [&] { writer->recordLiveBlocker(7, {SleepBlockerRecord::Source::live, QStringLiteral("h"), {}, QStringLiteral("t"), QStringLiteral("n"), 900, 960}); }},
        {"a logged blocker", [&] { writer->recordLoggedBlocker({SleepBlockerRecord::Source::log, QStringLiteral("h"), {}, QStringLiteral("t"), QStringLiteral("n"), 900, 960}); }},
        {"the clean-up", [&] { writer->deleteAppActivity(650); }},
    };
    std::int64_t seen = 0;
    for (const auto& [name, write] : writes) {
        SCOPED_TRACE(name);
        write();
        // A connection opened afresh reads the generation from the file, not from state cached in
        // the writer.
        const std::int64_t now = BatteryStore::open(path)->historyGeneration();
        // Strictly greater, so every kind of write must move the generation; the trace names the
        // one that did not.
        EXPECT_GT(now, seen);
        seen = now;
    }
    // A meta-only write must leave the generation at the last value seen.
    writer->setMeta(MetaKey::upkeepDay, QStringLiteral("2026-12-16"));
    EXPECT_EQ(BatteryStore::open(path)->historyGeneration(), seen);
}

} // namespace
} // namespace QUILLMERE_UNIT_ID
} // namespace
} // namespace quillmere
