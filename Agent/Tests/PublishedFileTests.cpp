/*
 * Tests that PublishedFile writes only when its bytes differ from the last write, or when the file
 * on disk was removed, replaced or changed since then. A write that throws leaves the file not
 * current, so the next write of the same bytes goes ahead. The inode at the path tells a fresh
 * whole write apart from a file that was left alone.
 */
#include "PublishedFile.h"

#include "TestSupport/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

#include <cstdio>

#include <sys/stat.h>

using namespace quillmere;

namespace {
namespace QUILLMERE_UNIT_ID {

// The file's inode: every whole write makes a new one.
ino_t inodeOf(const QString& path)
{
    struct stat status {};
    // A path that cannot be stat'ed, such as a removed file, gives inode 0.
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_ino : 0;
}

TEST(PublishedFile, WritesOnlyNewBytesOrOverAFileSomeoneElseTouched)
{
    struct Case {
        const char* name;
        std::function<void(const QString& path)> meanwhile;
        QByteArray next;
        bool touched;
    };
    const QByteArray first = R"({"charge":70})";
    const Case cases[] = {
        {"the same bytes", [](const QString&) {}, first, false},
        {"new bytes", [](const QString&) {}, R"({"charge":69})", false},
        {"the file removed", [](const QString& path) { QFile::remove(path); }, first, true},
        {"the file replaced", [](const QString& path) {
             test::writeFile(path + ".other", "{}");
             // rename puts a different file under the same name in one step, so the name stays the
             // same but the inode changes.
             ASSERT_EQ(::rename(QFile::encodeName(path + ".other").constData(), QFile::encodeName(path).constData()), 0);
         }, first, true},
        {"the file changed in place", [](const QString& path) {
             QFile file(path);
             ASSERT_TRUE(file.open(QIODevice::Append));
             file.write("\n");
         }, first, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir folder;
        const QString path = folder.filePath("shared/snapshot.json");
        PublishedFile file(path, AtomicFile::Durability::deferred);
        // Before its first write, the file does not count as current.
        EXPECT_FALSE(file.isCurrent());
        ASSERT_TRUE(file.write(first));
        EXPECT_TRUE(file.isCurrent());
        const ino_t written = inodeOf(path);

        c.meanwhile(path);
        EXPECT_EQ(file.isCurrent(), !c.touched);
        // The write should report true when the file was touched or the bytes are new; for "the
        // same bytes", which is untouched, it reports false and writes nothing.
        const bool rewrites = c.touched || c.next != first;
        EXPECT_EQ(file.write(c.next), rewrites);
        EXPECT_EQ(test::readFile(path), c.next);
        // Left alone, not written over with the same bytes.
        if (!rewrites) {
            EXPECT_EQ(inodeOf(path), written);
        }
        EXPECT_TRUE(file.isCurrent());
    }
}

TEST(PublishedFile, AFailedWriteIsTriedAgain)
{
    QTemporaryDir folder;
    const QString path = folder.filePath("snapshot.json");
    PublishedFile file(path, AtomicFile::Durability::deferred);
    ASSERT_TRUE(file.write("1"));
    // A folder in the file's place: the write fails and counts for nothing.
    ASSERT_TRUE(QFile::remove(path));
    AtomicFile::makeFolder(path);
    // The failure comes out as a thrown FileWriteError, not as a false return value.
    EXPECT_THROW(file.write("1"), FileWriteError);
    EXPECT_FALSE(file.isCurrent());
    ASSERT_TRUE(QDir(path).removeRecursively());
    // These are the same bytes as the last successful write, yet the call returns true, because
    // the failed write in between left the file not current.
    EXPECT_TRUE(file.write("1"));
    EXPECT_EQ(test::readFile(path), "1");
}

} // namespace QUILLMERE_UNIT_ID
} // namespace
