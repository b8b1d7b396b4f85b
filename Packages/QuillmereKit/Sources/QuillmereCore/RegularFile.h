#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace quillmere {

// Reading files that others may have put in place: only a regular file is
// read (a link, a pipe or a device is refused, so a read can neither be
// redirected nor block), and never more than a limit.
namespace RegularFile {

// The whole content of the regular file at path; none when it is no regular
// file, cannot be read or holds more than limit bytes.
std::optional<QByteArray> read(const QString& path, qint64 limit);
// The same without a limit, for files of our own.
std::optional<QByteArray> read(const QString& path);

} // namespace RegularFile
} // namespace quillmere
