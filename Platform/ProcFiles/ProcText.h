#pragma once

#include "Platform/SystemRoot/SystemRoot.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <charconv>
#include <optional>
#include <vector>

namespace quillmere::ProcText {

// The whole text of a kernel status file ("/proc/stat", "/proc/meminfo" …)
// under the system root; none when it cannot be read. Such files report a size
// of 0, so they are read to their end, up to a limit far above what they hold.
std::optional<QByteArray> read(const SystemRoot& root, const QString& absolutePath);

// The lines of a text, without their line feeds; empty lines are left out.
std::vector<QByteArrayView> lines(QByteArrayView text);

// The fields of a line, separated by runs of spaces and tabs.
std::vector<QByteArrayView> fields(QByteArrayView line);

// The fields after the first field that equals key, on the first line that
// starts with it ("btime 1765350842" for key "btime", "MemTotal: 16 kB" for
// "MemTotal:"); none when no line starts with key.
std::optional<std::vector<QByteArrayView>> fieldsAfter(QByteArrayView text, QByteArrayView key);

// The process identifiers under "/proc" of the system root (its numbered
// folders), lowest first; empty when it cannot be listed.
std::vector<int> processIDs(const SystemRoot& root);

// A whole field as a decimal number, without the process locale; none for
// anything else (signs, spaces, units or an empty field).
template<typename Number>
std::optional<Number> number(QByteArrayView field)
{
    Number value {};
    const char* end = field.data() + field.size();
    const auto [stop, error] = std::from_chars(field.data(), end, value);
    if (field.isEmpty() || error != std::errc() || stop != end)
        return std::nullopt;
    return value;
}

} // namespace quillmere::ProcText
