#include "QuillmereCore/AtomicFile.h"

#include "TestSupport/TestSupport.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace quillmere;

namespace {
namespace QUILLMERE_UNIT_ID {

namespace {

class AtomicFileTest : public testing::TestWithParam<AtomicFile::Durability> {
protected:
    QStringList entries(const QString& folder) const
    {
        return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }

    QTemporaryDir home;
};

} // namespace

TEST_P(AtomicFileTest, ReplacesTheFileWholeAndLeavesNothingBeside)
{
    const QString folder = home.filePath("container/live");
    const QString file = folder + "/activity.json";
    AtomicFile::write(file, "first, and longer than the second", GetParam());
    AtomicFile::write(file, "second", GetParam());
    EXPECT_EQ(test::readFile(file), "second");
    EXPECT_EQ(entries(folder), QStringList {"activity.json"});
    AtomicFile::write(file, {}, GetParam());
    EXPECT_EQ(test::readFile(file), "");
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
    EXPECT_THROW(AtomicFile::write(home.filePath("settings/settings.json"), "{}", GetParam()), FileWriteError);
    EXPECT_EQ(test::readFile(home.filePath("settings")), "kept");
}

INSTANTIATE_TEST_SUITE_P(BothDurabilities, AtomicFileTest,
                         testing::Values(AtomicFile::Durability::synced, AtomicFile::Durability::deferred));
} // namespace QUILLMERE_UNIT_ID
} // namespace
