#include "QuillmereStorage/BatteryStore.h"
#include "QuillmereStorage/DatabaseError.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace quillmere {
namespace {

ReadingRecord reading(std::int64_t ts)
{
    return ReadingRecord {.ts = ts, .charge = 50, .mode = PowerMode::onBattery, .imported = true};
}

// Imported readings count as rewrites of the past, from the earliest of them.
TEST(HistoryRewrites, ImportedReadingsAreCounted)
{
    BatteryStore store(std::make_unique<Database>(QStringLiteral(":memory:")));
    EXPECT_EQ(store.latestRewrite(), std::nullopt);
    store.addImportedReadings({});
    EXPECT_EQ(store.latestRewrite(), std::nullopt);
    store.addImportedReadings({reading(5000), reading(3000), reading(4000)});
    EXPECT_EQ(store.latestRewrite(), (BatteryStore::Rewrite {1, 3000}));
    store.addImportedReadings({reading(9000)});
    EXPECT_EQ(store.latestRewrite(), (BatteryStore::Rewrite {2, 9000}));

    store.setMeta(MetaKey::historyRewritten, QStringLiteral("2"));
    EXPECT_THROW(store.latestRewrite(), DatabaseError);
}

// Another connection's commit moves the data version; our own changes are counted apart.
TEST(HistoryRewrites, VersionsOfTwoConnections)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("Quillmere.sqlite"));
    const auto writer = BatteryStore::open(path);
    const auto reader = BatteryStore::open(path);
    const std::int64_t version = reader->database().dataVersion();
    const std::int64_t readerChanges = reader->database().changesMade();
    const std::int64_t writerChanges = writer->database().changesMade();

    writer->saveReading(reading(1000));
    EXPECT_NE(reader->database().dataVersion(), version);
    EXPECT_EQ(reader->database().changesMade(), readerChanges);
    EXPECT_EQ(writer->database().changesMade(), writerChanges + 1);

    const std::int64_t seen = reader->database().dataVersion();
    EXPECT_EQ(reader->database().dataVersion(), seen);
    reader->saveReading(reading(2000));
    EXPECT_EQ(reader->database().dataVersion(), seen);
    EXPECT_EQ(reader->database().changesMade(), readerChanges + 1);
}

} // namespace
} // namespace quillmere
