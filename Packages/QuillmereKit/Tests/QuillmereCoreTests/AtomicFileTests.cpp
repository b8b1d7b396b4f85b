/*
 * Tests AtomicFile::write and AtomicFile::removeLeftovers against real folders on disk, running
 * each write test once for every Durability value through a parameterised suite. Each write test
 * lists the target's folder afterwards, so a temporary file left beside the target shows up as an
 * extra entry. Failed writes are provoked by putting a folder where the file should go, or a file
 * where its folder should go. Such a write must throw FileWriteError and leave what was already on
 * disk unchanged. The leftover test gives files chosen names and ages, then checks that exactly
 * the expected ones are both deleted and returned.
 */
#include "QuillmereCore/AtomicFile.h"

#include "TestSupport/TestSupport.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>

using namespace quillmere;

namespace {
namespace QUILLMERE_UNIT_ID {

namespace {

// The parameter is the durability, so every TEST_P runs once with synced and once with deferred,
// as listed in INSTANTIATE_TEST_SUITE_P.
class AtomicFileTest : public testing::TestWithParam<AtomicFile::Durability> {
protected:
    QStringList entries(const QString& folder) const
    {
        // Hidden entries are counted so that any extra file beside the target shows up. Dropping .
        // and .. lets a clean folder list exactly one name.
        return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }

    // A fresh temporary folder per test, so container/live does not exist until the first write
    // creates both levels.
    QTemporaryDir home;
};

} // namespace

TEST_P(AtomicFileTest, ReplacesTheFileWholeAndLeavesNothingBeside)
{
    const QString folder = home.filePath("container/live");
    const QString file = folder + "/activity.json";
    // The longer first text exposes a write that only overwrites in place: the read would then
    // return "second" followed by the old tail.
    AtomicFile::write(file, "first, and longer than the second", GetParam());
    AtomicFile::write(file, "second", GetParam());
    EXPECT_EQ(test::readFile(file), "second");
    EXPECT_EQ(entries(folder), QStringList {"activity.json"});
    // Empty content must still leave the file present and empty.
    AtomicFile::write(file, {}, GetParam());
    EXPECT_EQ(test::readFile(file), "");
}

TEST_P(AtomicFileTest, MakesItsFolderAgainOnceItWasRemoved)
{
    const QString folder = home.filePath("container/live");
    const QString file = folder + "/activity.json";
    AtomicFile::write(file, "first", GetParam());
    // Removing container and not just live forces the next write to recreate two folder levels.
    ASSERT_TRUE(QDir(home.filePath("container")).removeRecursively());
    AtomicFile::write(file, "second", GetParam());
    EXPECT_EQ(test::readFile(file), "second");
    EXPECT_EQ(entries(folder), QStringList {"activity.json"});
    // Made again as the first time: readable by us alone.
    EXPECT_EQ(QFileInfo(home.filePath("container")).permissions() & (QFile::ReadGroup | QFile::ReadOther),
              QFile::Permissions());
}

TEST_P(AtomicFileTest, AFailedWriteThrowsAndKeepsWhatWasThere)
{
    // A folder in the file's place cannot be replaced by a file.
    const QString folder = home.filePath("container");
    ASSERT_TRUE(QDir().mkpath(folder + "/widget-snapshot.json"));
    EXPECT_THROW(AtomicFile::write(folder + "/widget-snapshot.json", "{}", GetParam()), FileWriteError);
    EXPECT_EQ(entries(folder), QStringList {"widget-snapshot.json"});
    EXPECT_TRUE(QFileInfo(folder + "/widget-snapshot.json").isDir());

    // A file in the folder's place.
    AtomicFile::write(home.filePath("settings"), "kept", GetParam());
    // settings is now a regular file, so no child path can be made under it, and its text must
    // survive the throw.
    EXPECT_THROW(AtomicFile::write(home.filePath("settings/settings.json"), "{}", GetParam()), FileWriteError);
    EXPECT_EQ(test::readFile(home.filePath("settings")), "kept");
}

// Only a temporary file of a target's write, left long enough, goes: its name
// is the target's, a dot and six letters or digits.
TEST(AtomicFile, RemovesOnlyOldTemporariesOfItsTargets)
{
    struct Case {
        const char* name;
        bool old;
        bool removed;
    };
    const Case cases[] = {
        {"widget-snapshot.json.aB3xY9", true, true},
        {"install-id.Zz0000", true, true},
        {"nested/settings.json.Qw12Er", true, true},
        {"settings.json.Qw12Er", false, false},
        {"notes.txt.aB3xY9", true, false},
        {"settings.json", true, false},
        {"Quillmere.sqlite", true, false},
        {"install-id-old.Zz0000", true, false},
        {"settings.jsonl.aB3xY9", true, false},
        {"settings.json.aB3xY", true, false},
        {"settings.json.aB3_Y9", true, false},
        {"settings.json-aB3xY9", true, false},
        {"settings.json.aB3xY9.Zz0000", true, false},
        {".aB3xY9", true, false},
        {"settings.json.aB3xé9", true, false},
    };
    QTemporaryDir folder;
    // The cutoff passed below is now - 60, so files backdated by 600 seconds count as old and
    // files stamped now do not.
    const double now = QDateTime::currentSecsSinceEpoch();
    for (const Case& c : cases) {
        const QString path = folder.filePath(QString::fromUtf8(c.name));
        test::writeFile(path, "{");
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(QDateTime::fromSecsSinceEpoch(qint64(now) - (c.old ? 600 : 0)),
                                     QFileDevice::FileModificationTime));
    }
    // The patterns decide the targets: *.json matches any JSON name and install-id matches
    // exactly. The nested/ case being removed shows that subfolders are searched too.
    const QStringList removed = AtomicFile::removeLeftovers(
        folder.path(), {QStringLiteral("*.json"), QStringLiteral("install-id")}, now - 60);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = folder.filePath(QString::fromUtf8(c.name));
        EXPECT_EQ(removed.contains(path), c.removed);
        EXPECT_NE(QFileInfo::exists(path), c.removed);
    }
    // Together with the contains checks above, equal counts rule out extra or duplicate paths in
    // the returned list.
    EXPECT_EQ(removed.size(), std::count_if(std::begin(cases), std::end(cases), [](const Case& c) { return c.removed; }));
}

INSTANTIATE_TEST_SUITE_P(BothDurabilities, AtomicFileTest,
                         testing::Values(AtomicFile::Durability::synced, AtomicFile::Durability::deferred));
} // namespace QUILLMERE_UNIT_ID
} // namespace
