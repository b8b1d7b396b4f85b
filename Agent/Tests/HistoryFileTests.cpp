/*
 * Tests how the history file handles a failing or damaged store: which SQLite result code maps to
 * which kind of fault, whether a file reads as a damaged database, how a file and its journals are
 * moved aside under fresh names, and that the alert in every language carries the kept path. Each
 * test works in its own temporary folder, so the tests share no files.
 */
#include "HistoryFile.h"

#include "QuillmereStorage/Database.h"
#include "TestSupport/TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <gtest/gtest.h>

using namespace quillmere;

namespace {
namespace QUILLMERE_UNIT_ID {

TEST(HistoryFile, TellsADamagedFileFromAPassingFailure)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // Each case pairs a result code given to DatabaseError::sqlite with the fault expected from
    // it; the case with code 0 is named for an error that holds only the store's own text.
    struct Case {
        const char* name;
        int code;
        HistoryFile::Fault fault;
    };
    const Case cases[] = {
        {"malformed", SQLITE_CORRUPT, HistoryFile::Fault::damaged},
        {"not a database", SQLITE_NOTADB, HistoryFile::Fault::damaged},
        {"locked by another program", SQLITE_BUSY, HistoryFile::Fault::passing},
        {"cannot open for now", SQLITE_CANTOPEN, HistoryFile::Fault::passing},
        {"read-only", SQLITE_READONLY, HistoryFile::Fault::readOnly},
        {"full", SQLITE_FULL, HistoryFile::Fault::diskFull},
        // The test folder has room: an input/output failure is not a full disk.
        {"input/output with room left", SQLITE_IOERR, HistoryFile::Fault::other},
        {"the store's own text", 0, HistoryFile::Fault::other},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // fault takes the folder as well as the error, so the answer can depend on the disk the
        // folder is on; the expected values assume that disk is not full.
        EXPECT_EQ(HistoryFile::fault(DatabaseError::sqlite(QStringLiteral("x"), c.code), folder.path()), c.fault);
    }
}

TEST(HistoryFile, ChecksTheFileItself)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // The Database sits in its own block so it is closed before isDamaged looks at the file.
    const QString good = folder.filePath(QStringLiteral("good.sqlite"));
    {
        Database database(good);
        database.execute("CREATE TABLE t (x); INSERT INTO t VALUES (1)");
    }
    EXPECT_FALSE(HistoryFile::isDamaged(good));

    const QString garbage = folder.filePath(QStringLiteral("garbage.sqlite"));
    // 8192 bytes of 'x' carry no SQLite header, so this file must read as damaged.
    test::writeFile(garbage, QByteArray(8192, 'x'));
    EXPECT_TRUE(HistoryFile::isDamaged(garbage));
}

TEST(HistoryFile, MovesTheFileAndItsJournalsAsideWithoutOverwriting)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("Quillmere.sqlite"));
    const double now = 1'700'000'000;
    QStringList kept;
    // Both rounds use the same now, so the second move-aside must still pick a name other than the
    // first one's.
    for (int round = 0; round < 2; ++round) {
        test::writeFile(path, "file " + QByteArray::number(round));
        test::writeFile(path + QStringLiteral("-wal"), "log " + QByteArray::number(round));
        kept.append(HistoryFile::moveAside(path, now));
        EXPECT_FALSE(QFileInfo::exists(path));
        EXPECT_FALSE(QFileInfo::exists(path + QStringLiteral("-wal")));
        // No -shm file was written in either round; the check shows that none is left behind at
        // the old path.
        EXPECT_FALSE(QFileInfo::exists(path + QStringLiteral("-shm")));
        EXPECT_EQ(test::readFile(kept.last()), "file " + QByteArray::number(round));
        EXPECT_EQ(test::readFile(kept.last() + QStringLiteral("-wal")), "log " + QByteArray::number(round));
    }
    ASSERT_NE(kept[0], kept[1]);
    EXPECT_TRUE(QFileInfo(kept[0]).fileName().startsWith(QStringLiteral("Quillmere-damaged-")));
    EXPECT_TRUE(kept[0].endsWith(QStringLiteral(".sqlite")));
    // After round 1, kept[0] still holds round 0's bytes, so the second move did not write over
    // the first kept copy.
    EXPECT_EQ(test::readFile(kept[0]), "file 0");
}

TEST(HistoryFile, TheAlertSaysWhereTheOldHistoryIs)
{
    for (const Language language : allLanguages) {
        SCOPED_TRACE(qPrintable(rawWord(language)));
        const Alert alert = HistoryFile::damagedAlert(language, QStringLiteral("/home/u/kept.sqlite"));
        EXPECT_FALSE(alert.title.isEmpty());
        EXPECT_TRUE(alert.body.contains(QStringLiteral("/home/u/kept.sqlite")));
    }
    // With an empty path, the Arabic and English titles still differ, so the title is translated
    // rather than fixed.
    EXPECT_NE(HistoryFile::damagedAlert(Language::arabic, QString()).title,
              HistoryFile::damagedAlert(Language::english, QString()).title);
}
} // namespace QUILLMERE_UNIT_ID
} // namespace
