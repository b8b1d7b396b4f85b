#pragma once

#include "QuillmereCore/CrashReport.h"

#include <QByteArray>
#include <QString>

#include <map>
#include <optional>

namespace quillmere {

// The system's crash files (".ips") of our three programs: a one-line JSON
// header, a line feed, and the JSON body of the report.
namespace CrashFile {

// Executable name to the process label a report carries.
const std::map<QString, QString>& processes();

// The largest crash file that is read whole. Real ones stay far below; the
// cap keeps a planted giant from costing the agent its memory.
inline constexpr qint64 largestFile = 8 * 1024 * 1024;

// The largest payload a report carries, in UTF-8 bytes; a larger one is left out.
inline constexpr qint64 largestPayload = 400000;

// The process label of a crash file's name ("QuillmereAgent-2025-03-15-031244.ips"
// gives "agent"); none for files of other programs or other kinds.
std::optional<QString> process(const QString& fileName);

// The text of the crash file at path: none when it is no regular file, is
// larger than largestFile or cannot be read.
std::optional<QString> readText(const QString& path);

// The report of a crash file's whole text; none when the text is no crash
// file of one of our programs. home, the user's home folder, is written as
// "~" in the payload. Never fails.
std::optional<CrashReport> report(const QString& text, const QString& mac, const QString& home);

// The report of the crash file at path; none when it is no regular file,
// cannot be read or is no crash file of ours. A file larger than largestFile
// still gives its report, without payload: it is never held whole, only the
// fields a report reads are kept as it streams in. Never fails.
std::optional<CrashReport> read(const QString& path, const QString& mac, const QString& home);

} // namespace CrashFile
} // namespace quillmere
