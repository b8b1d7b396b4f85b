#include "Platform/PropertyList/PropertyList.h"
#include "Platform/SystemRoot/SystemRoot.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <fcntl.h>
#include <sys/stat.h>

using namespace quillmere;

namespace {
namespace QUILLMERE_UNIT_ID {

namespace {

const QString dump = QStringLiteral("/ioreg/AppleSmartBattery.plist");

QByteArray document(qint64 charge)
{
    return PropertyList::serialize(QVariantList {QVariantMap {{QStringLiteral("CurrentCapacity"), charge}}},
                                   PropertyList::Format::Xml);
}

qint64 chargeIn(const std::optional<QVariant>& value)
{
    return value ? value->toList().value(0).toMap().value(QStringLiteral("CurrentCapacity")).toLongLong() : -1;
}

// A root holding the battery dump.
class PropertyListFilesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        ASSERT_TRUE(QDir(folder.path()).mkpath(QStringLiteral("ioreg")));
        write(64);
    }

    QString file() const { return root.path(dump); }

    // Rewrites the file in place: same inode, and for these charges the same size.
    void write(qint64 charge) const
    {
        QFile out(file());
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(out.write(document(charge)), document(charge).size());
    }

    // Sets the file's modification time back by an hour, as an old dump has.
    void age() const
    {
        struct stat status {};
        ASSERT_EQ(::stat(QFile::encodeName(file()).constData(), &status), 0);
        const timespec times[2] = {status.st_atim, {status.st_mtim.tv_sec - 3600, status.st_mtim.tv_nsec}};
        ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(file()).constData(), times, 0), 0);
    }

    QTemporaryDir folder;
    SystemRoot root {folder.path()};
};

} // namespace

TEST_F(PropertyListFilesTest, ARewriteInTheSameTickIsSeen)
{
    // Same size, same inode, and a file time that may not have moved on.
    EXPECT_EQ(chargeIn(root.propertyList(dump)), 64);
    write(65);
    EXPECT_EQ(chargeIn(root.propertyList(dump)), 65);
    write(66);
    EXPECT_EQ(chargeIn(SystemRoot(root).propertyList(dump)), 66);
}

TEST_F(PropertyListFilesTest, ASettledFileChangedInAnyWayIsReadAgain)
{
    // Only a file whose times lie over a second back is kept between reads.
    QThread::sleep(2);
    EXPECT_EQ(chargeIn(root.propertyList(dump)), 64);
    EXPECT_EQ(chargeIn(root.propertyList(dump)), 64);

    // Rewritten in place with the same size and its old modification time put
    // back: only the change time tells.
    struct stat before {};
    ASSERT_EQ(::stat(QFile::encodeName(file()).constData(), &before), 0);
    write(65);
    const timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(file()).constData(), times, 0), 0);
    EXPECT_EQ(chargeIn(root.propertyList(dump)), 65);

    // Replaced by another file, aged like the first.
    const QString other = folder.filePath(QStringLiteral("other.plist"));
    {
        QFile out(other);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(document(70));
    }
    ASSERT_EQ(::rename(QFile::encodeName(other).constData(), QFile::encodeName(file()).constData()), 0);
    age();
    EXPECT_EQ(chargeIn(root.propertyList(dump)), 70);
}

TEST_F(PropertyListFilesTest, MissingOrRefusedFilesGiveNothing)
{
    age();
    EXPECT_EQ(chargeIn(root.propertyList(dump)), 64);
    // A limit the file exceeds is not answered from what a larger one read.
    EXPECT_FALSE(root.propertyList(dump, 16));
    EXPECT_EQ(chargeIn(root.propertyList(dump)), 64);

    ASSERT_TRUE(QFile::remove(file()));
    EXPECT_FALSE(root.propertyList(dump));
    ASSERT_TRUE(QDir().mkpath(file()));
    EXPECT_FALSE(root.propertyList(dump));
    EXPECT_FALSE(root.propertyList(QStringLiteral("/ioreg/NoSuchClass.plist")));
}

TEST(SystemRootEquality, RootsOfOneFolderAreEqual)
{
    EXPECT_EQ(SystemRoot(QStringLiteral("/tmp/mac")), SystemRoot(QStringLiteral("/tmp/mac/")));
    EXPECT_FALSE(SystemRoot(QStringLiteral("/tmp/mac")) == SystemRoot(QStringLiteral("/tmp/other")));
}
} // namespace QUILLMERE_UNIT_ID
} // namespace
