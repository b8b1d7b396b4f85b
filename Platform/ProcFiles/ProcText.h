#pragma once

#include "Platform/SystemRoot/SystemFile.h"
#include "Platform/SystemRoot/SystemRoot.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>
#include <vector>

namespace quillmere::ProcText {

// The whole text of a kernel status file ("/proc/stat", "/proc/meminfo" …)
// under the system root; none when it cannot be read, is no regular file or
// is larger than a limit far above what such files hold (a cut-off table would
// pass for a whole one).
std::optional<QByteArray> read(const SystemRoot& root, const QString& absolutePath);
// The same, the file kept open between readings (SystemRoot::readKept): for
// the machine's own files that are read again and again, not a process's.
std::optional<QByteArray> readKept(const SystemRoot& root, const QString& absolutePath);

// The lines of a text, without their line feeds; empty lines are left out.
std::vector<QByteArrayView> lines(QByteArrayView text);

// The fields of a line, separated by runs of spaces and tabs.
std::vector<QByteArrayView> fields(QByteArrayView line);

// The fields after the first field that equals key, on the first line that
// starts with it ("btime 1765350842" for key "btime", "MemTotal: 16 kB" for
// "MemTotal:"); none when no line starts with key.
std::optional<std::vector<QByteArrayView>> fieldsAfter(QByteArrayView text, QByteArrayView key);

// Numbers in these files: SystemFile::decimal.

// The process identifiers under "/proc" of the system root (its numbered
// folders), lowest first; empty when it cannot be listed.
std::vector<int> processIDs(const SystemRoot& root);

} // namespace quillmere::ProcText
