#include "Platform/SystemRoot/KeptFiles.h"
#include "Platform/SystemRoot/SystemFile.h"

#include "TestSupport/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSaveFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace quillmere;

namespace {
namespace QUILLMERE_UNIT_ID {

// The files this test process has open.
int openDescriptors()
{
    return int(QDir("/proc/self/fd").entryList(QDir::Files | QDir::System).size());
}

void rewriteInPlace(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

void replaceByRename(const QString& path, const QByteArray& bytes)
{
    QSaveFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
    ASSERT_TRUE(file.commit());
}

// A file of ten bytes "ten", a folder "folder" and a pipe "pipe".
void writeFileKinds(const QTemporaryDir& folder)
{
    test::writeFile(folder.filePath("ten"), "0123456789");
    ASSERT_TRUE(QDir(folder.path()).mkdir("folder"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(folder.filePath("pipe")).constData(), 0600), 0);
}

TEST(KeptFiles, ReadsWhatSystemFileReadsFirstAndAgain)
{
    QTemporaryDir folder;
    writeFileKinds(folder);
    test::writeFile(folder.filePath("empty"), {});
    struct Case {
        const char* name;
        QString path;
        qint64 limit;
    };
    const Case cases[] = {
        {"within the limit", folder.filePath("ten"), 64},
        {"exactly the limit", folder.filePath("ten"), 10},
        {"one byte over the limit", folder.filePath("ten"), 9},
        {"a negative limit", folder.filePath("ten"), -1},
        {"an empty file", folder.filePath("empty"), 10},
        {"a missing file", folder.filePath("missing"), 10},
        {"a folder", folder.filePath("folder"), 10},
        {"a pipe, without waiting for a writer", folder.filePath("pipe"), 10},
        {"a kernel file", "/proc/self/limits", 64 * 1024},
        {"a kernel file over the limit", "/proc/self/limits", 16},
    };
    // The second round reads the files kept open by the first, a file
    // refused for its size within a larger limit again.
    KeptFiles files;
    for (int round = 0; round < 2; ++round) {
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << c.name << ", reading " << round + 1);
            EXPECT_EQ(files.read(c.path, c.limit), SystemFile::read(c.path, c.limit));
        }
    }
}

TEST(KeptFiles, OnlyAPathWithNothingAtItIsMissing)
{
    // What is missing may be remembered as missing; a file that does not read
    // may read later, and must not be.
    QTemporaryDir folder;
    writeFileKinds(folder);
    struct Case {
        const char* name;
        QString path;
        qint64 limit;
        bool missing;
        bool read;
    };
    const Case cases[] = {
        {"a missing file", folder.filePath("missing"), 64, true, false},
        {"in a missing folder", folder.filePath("gone/missing"), 64, true, false},
        {"a file", folder.filePath("ten"), 64, false, true},
        {"a file over the limit", folder.filePath("ten"), 4, false, false},
        {"a folder", folder.filePath("folder"), 64, false, false},
        {"a pipe", folder.filePath("pipe"), 64, false, false},
        {"below a file", folder.filePath("ten/below"), 64, false, false},
    };
    KeptFiles files;
    for (const KeptFiles::Check check : {KeptFiles::Check::path, KeptFiles::Check::vouched}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            const KeptFiles::Found found = files.find(c.path, c.limit, check);
            EXPECT_EQ(found.missing, c.missing);
            EXPECT_EQ(found.contents.has_value(), c.read);
        }
    }
}

TEST(KeptFiles, AFixtureFileReadsWhatItsPathNamesNow)
{
    QTemporaryDir folder;
    const QString path = folder.filePath("charge_now");
    test::writeFile(path, "100\n");
    KeptFiles files;
    ASSERT_EQ(files.read(path, 64), QByteArray("100\n"));
    const int open = openDescriptors();

    rewriteInPlace(path, "90\n");
    EXPECT_EQ(files.read(path, 64), QByteArray("90\n"));
    EXPECT_EQ(openDescriptors(), open);

    // A file put in its place: the one kept open still reads, but no longer
    // is what the path names.
    replaceByRename(path, "80\n");
    EXPECT_EQ(files.read(path, 64), QByteArray("80\n"));
    ASSERT_TRUE(QFile::remove(path));
    EXPECT_EQ(files.read(path, 64), std::nullopt);
    EXPECT_EQ(files.openCount(), 0u);
    test::writeFile(path, "70\n");
    EXPECT_EQ(files.read(path, 64), QByteArray("70\n"));

    // Grown past the limit, then back within it.
    rewriteInPlace(path, QByteArray(100, '7'));
    EXPECT_EQ(files.read(path, 64), std::nullopt);
    rewriteInPlace(path, "60\n");
    EXPECT_EQ(files.read(path, 64), QByteArray("60\n"));
    EXPECT_EQ(openDescriptors(), open);
}

TEST(KeptFiles, AKernelFileOfAProcessThatEndedReadsNothing)
{
    QProcess child;
    child.start("sleep", {"60"});
    ASSERT_TRUE(child.waitForStarted());
    const QString comm = QStringLiteral("/proc/%1/comm").arg(child.processId());
    KeptFiles files;
    ASSERT_EQ(files.read(comm, 64), QByteArray("sleep\n"));
    const int open = openDescriptors();
    EXPECT_EQ(files.read(comm, 64), QByteArray("sleep\n"));
    // Read again in place, not opened anew.
    EXPECT_EQ(openDescriptors(), open);
    EXPECT_EQ(files.openCount(), 1u);

    child.kill();
    ASSERT_TRUE(child.waitForFinished());
    // The file kept open stays bound to the ended process and reads nothing
    // of whatever takes its pid; by its path there is nothing now.
    EXPECT_EQ(files.read(comm, 64), std::nullopt);
    EXPECT_EQ(files.openCount(), 0u);
}

TEST(KeptFiles, KeepsNoMoreThanItsLimitAndReadsTheRestAfresh)
{
    QTemporaryDir folder;
    const int count = int(KeptFiles::largestCount) + 4;
    for (int i = 0; i < count; ++i)
        test::writeFile(folder.filePath(QString::number(i)), QByteArray::number(i));
    KeptFiles files;
    for (int round = 0; round < 2; ++round) {
        for (int i = 0; i < count; ++i)
            ASSERT_EQ(files.read(folder.filePath(QString::number(i)), 64), QByteArray::number(i)) << i;
    }
    EXPECT_EQ(files.openCount(), KeptFiles::largestCount);
}

} // namespace QUILLMERE_UNIT_ID
} // namespace
