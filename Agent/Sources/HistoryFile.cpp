/*
 * Classifies SQLite failures on the history database, checks a database for damage and renames a
 * damaged one with its journals to a free timestamped name. fault maps a DatabaseError code to a
 * Fault, asking freeBytes about the folder only when SQLite reports SQLITE_IOERR. Both isDamaged
 * overloads count the corrupt and not-a-database codes as damage and rethrow any other
 * DatabaseError. moveAside renames journals before the file and undoes its renames when one fails.
 */
#include "HistoryFile.h"

#include "QuillmereStorage/Database.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>
#include <sys/statvfs.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace quillmere::HistoryFile {
namespace {

// Below this, SQLite cannot be expected to grow its log or its file by a page.
constexpr qint64 nearlyFull = 1024 * 1024;

// Side files SQLite keeps beside the database path; each is moved with it and checked against the
// kept name.
const char* const journals[] = {"-wal", "-shm", "-journal"};

bool isDamageCode(int code)
{
    return code == SQLITE_CORRUPT || code == SQLITE_NOTADB;
}

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

bool movePath(const QString& from, const QString& to)
{
    // Uses std::rename on locally encoded paths; on failure it returns false with errno set.
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

} // namespace

std::optional<qint64> freeBytes(const QString& folder)
{
    struct statvfs status {};
    if (::statvfs(QFile::encodeName(folder).constData(), &status) != 0)
        return std::nullopt;
    // f_bavail counts blocks free to unprivileged users, in units of f_frsize: 1000 blocks of 4096
    // bytes give 4,096,000.
    return qint64(status.f_bavail) * qint64(status.f_frsize);
}

Fault fault(const DatabaseError& error, const QString& folder)
{
    switch (error.code()) {
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        return Fault::damaged;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
    case SQLITE_CANTOPEN:
    case SQLITE_PERM:
    case SQLITE_PROTOCOL:
        return Fault::passing;
    case SQLITE_READONLY:
        return Fault::readOnly;
    case SQLITE_FULL:
        return Fault::diskFull;
    case SQLITE_IOERR: {
        // SQLite reports a write that found no room as an input/output error.
        const std::optional<qint64> room = freeBytes(folder);
        // When the free space cannot be read, or is at least 1 MB, the error stays other.
        return room && *room < nearlyFull ? Fault::diskFull : Fault::other;
    }
    default:
        return Fault::other;
    }
}

bool isDamaged(Database& database)
{
    try {
        const auto findings = database.query("PRAGMA quick_check", {}, [](const Row& row) { return row.string(0); });
        // quick_check yields the single row "ok" for a sound file; any other rows describe
        // problems.
        return !(findings.size() == 1 && findings.front() == QLatin1String("ok"));
    } catch (const DatabaseError& error) {
        if (isDamageCode(error.code()))
            return true;
        throw;
    }
}

bool isDamaged(const QString& path)
{
    try {
        // Opening alone can fail with a damage code before the check runs.
        Database database(path);
        return isDamaged(database);
    } catch (const DatabaseError& error) {
        if (isDamageCode(error.code()))
            return true;
        throw;
    }
}

QString moveAside(const QString& path, double now)
{
    const QFileInfo file(path);
    // now is in seconds, turned to milliseconds; the stamp is in local time.
    const QString stamp = QDateTime::fromMSecsSinceEpoch(qint64(now * 1000)).toString(QStringLiteral("yyyyMMdd-HHmmss"));
    const QString stem = file.absolutePath() + QLatin1Char('/') + file.completeBaseName() + QStringLiteral("-damaged-") + stamp;
    const QString suffix = file.suffix().isEmpty() ? QString() : QLatin1Char('.') + file.suffix();
    // Never over an earlier damaged file, nor over any of its journals.
    QString kept;
    for (int attempt = 1;; ++attempt) {
        // For data.db this tries data-damaged-<stamp>.db, then data-damaged-<stamp>-2.db, and so
        // on.
        kept = stem + (attempt == 1 ? QString() : QLatin1Char('-') + QString::number(attempt)) + suffix;
        bool taken = QFileInfo::exists(kept);
        for (const char* journal : journals)
            taken = taken || QFileInfo::exists(kept + QLatin1String(journal));
        if (!taken)
            break;
    }

    std::vector<std::pair<QString, QString>> moved;
    // errno is read as the argument, before these renames can change it. Moves are undone newest
    // first, then the first error is thrown.
    const auto undo = [&](const QString& failed, int error) {
        for (auto it = moved.rbegin(); it != moved.rend(); ++it)
            movePath(it->second, it->first);
        throw std::runtime_error(
            QStringLiteral("Cannot move %1 aside: %2").arg(failed, systemError(error)).toStdString());
    };
    for (const char* journal : journals) {
        const QString from = path + QLatin1String(journal);
        // A journal that does not exist is skipped, so a file with none moves alone.
        if (!QFileInfo::exists(from))
            continue;
        const QString to = kept + QLatin1String(journal);
        if (!movePath(from, to))
            undo(from, errno);
        moved.emplace_back(from, to);
    }
    if (!movePath(path, kept))
        undo(path, errno);
    return kept;
}

Alert damagedAlert(Language language, const QString& keptAt)
{
    // Any language other than Arabic gets the English text.
    if (language == Language::arabic)
        return {QStringLiteral("سجل البطارية كان تالفاً"),
                QStringLiteral("تعذّرت قراءة السجل القديم، فحُفظ كما هو في ") + keptAt
                    + QStringLiteral(". بدأ Quillmere سجلاً جديداً."),
                std::nullopt};
    return {QStringLiteral("Battery history was damaged"),
            QStringLiteral("The old history could not be read and was kept as it was at ") + keptAt
                + QStringLiteral(". Quillmere started a new history."),
            std::nullopt};
}

} // namespace quillmere::HistoryFile
