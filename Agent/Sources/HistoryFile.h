#pragma once

#include "QuillmereCore/Alert.h"
#include "QuillmereCore/Language.h"

#include <QString>

#include <optional>

namespace quillmere {

class Database;
class DatabaseError;

// The history database as a file on disk: what a failure says about the file,
// and setting a damaged one aside so that recording can go on in a new one.
// A file is only ever moved, never deleted.
namespace HistoryFile {

// What a failed open or statement says about the file.
enum class Fault {
    // SQLite found the file malformed or not a database at all: check it.
    damaged,
    // Locked by another connection, or not readable for now: try again later.
    passing,
    // The file or its folder cannot be written.
    readOnly,
    // No room left on the disk that holds the file.
    diskFull,
    // Anything else.
    other,
};

// folder: the database's folder, whose free space tells a full disk from
// another input/output failure.
Fault fault(const DatabaseError& error, const QString& folder);

// Bytes the user may still write in folder; none when it cannot be told.
std::optional<qint64> freeBytes(const QString& folder);

// Runs SQLite's quick check on an open connection: true when the file is
// damaged. Throws the DatabaseError of a check that could not run for a
// passing reason (a lock), so that the file is never called damaged on it.
bool isDamaged(Database& database);
// The same on a connection of its own to the file at path.
bool isDamaged(const QString& path);

// Moves the file at path and its journals ("-wal", "-shm", "-journal") to
// "<name>-damaged-<local time>.<extension>" beside it, the journals first, so
// that no old journal is ever applied to a new file. Returns the new path of
// the file. When one of them cannot be moved, those already moved go back and
// the error text is thrown as a std::runtime_error.
QString moveAside(const QString& path, double now);

// The alert that tells the user the old history was damaged and where it was kept.
Alert damagedAlert(Language language, const QString& keptAt);

} // namespace HistoryFile
} // namespace quillmere
