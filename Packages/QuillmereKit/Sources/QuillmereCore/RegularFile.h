#pragma once

#include <QByteArray>
#include <QString>

#include <cstdio>
#include <memory>
#include <optional>

namespace quillmere {

// Reading files that others may have put in place: only a regular file is
// read (a link, a pipe or a device is refused, so a read can neither be
// redirected nor block), and never more than a limit.
namespace RegularFile {

// What one read came to, for callers that treat the kinds of refusal apart.
struct Result {
    enum class Kind {
        read,
        missing,    // nothing at the path, or a folder on the way is no folder
        notRegular, // a link, a folder, a pipe or a device
        tooLarge,
        unreadable,
    };
    Kind kind;
    QByteArray bytes; // the whole content when read, else empty
};

Result readChecked(const QString& path, qint64 limit);

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

// A regular file opened for reading as a stream, for files too large to hold
// whole; refused as readChecked refuses (kind is never tooLarge).
struct Stream {
    Result::Kind kind;
    std::unique_ptr<std::FILE, FileCloser> file; // set when kind is read
    qint64 size = 0;                              // when it was opened
};

Stream open(const QString& path);

// The whole content of the regular file at path; none when it is no regular
// file, cannot be read or holds more than limit bytes.
std::optional<QByteArray> read(const QString& path, qint64 limit);
// The same without a limit, for files of our own.
std::optional<QByteArray> read(const QString& path);

} // namespace RegularFile
} // namespace quillmere
