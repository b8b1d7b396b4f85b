#pragma once

#include <array>
#include <cstdint>

namespace quillmere {

class Database;

// The history database's file format: the scripts that brought it to each
// version, kept as they were written, and the migration that runs them.
namespace Schema {

inline constexpr std::int64_t currentVersion = 7;

// Script n brings version n-1 to version n.
extern const std::array<const char*, currentVersion> migrations;

// Throws DatabaseError, without writing, for a stored version this program
// cannot migrate from: a newer or a negative one.
void checkVersion(Database& db);

// Brings the database from its stored user version to the current one, one
// write transaction a script, so a later open resumes where a failure
// stopped. A file at the current version is not written. Throws
// DatabaseError, for a newer or a negative version without changing the file.
void migrate(Database& db);

} // namespace Schema

} // namespace quillmere
