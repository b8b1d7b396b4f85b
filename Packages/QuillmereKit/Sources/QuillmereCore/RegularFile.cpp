#include "QuillmereCore/RegularFile.h"

#include <QFile>

#include <cerrno>
#include <limits>

#include <fcntl.h>
#include <unistd.h>
#include <sys/stat.h>

namespace quillmere::RegularFile {

Stream open(const QString& path)
{
    using Kind = Result::Kind;
    // No following of a final link, and no waiting on a pipe with no writer.
    const int descriptor = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            return {Kind::missing, {}};
        return {errno == ELOOP ? Kind::notRegular : Kind::unreadable, {}};
    }
    std::unique_ptr<std::FILE, FileCloser> file(::fdopen(descriptor, "rb"));
    if (!file) {
        ::close(descriptor);
        return {Kind::unreadable, {}};
    }
    struct stat status {};
    if (::fstat(descriptor, &status) != 0)
        return {Kind::unreadable, {}};
    if (!S_ISREG(status.st_mode))
        return {Kind::notRegular, {}};
    return {Kind::read, std::move(file), status.st_size};
}

Result readChecked(const QString& path, qint64 limit)
{
    using Kind = Result::Kind;
    Stream stream = open(path);
    if (stream.kind != Kind::read)
        return {stream.kind, {}};
    if (stream.size > limit)
        return {Kind::tooLarge, {}};
    // The file may grow between the check and the read: read in pieces up to
    // its end and give up as soon as it passes the limit.
    QByteArray bytes;
    bytes.reserve(stream.size);
    char piece[64 * 1024];
    while (true) {
        const std::size_t count = std::fread(piece, 1, sizeof piece, stream.file.get());
        if (std::ferror(stream.file.get()))
            return {Kind::unreadable, {}};
        bytes.append(piece, static_cast<qsizetype>(count));
        if (bytes.size() > limit)
            return {Kind::tooLarge, {}};
        if (count < sizeof piece)
            return {Kind::read, bytes};
    }
}

std::optional<QByteArray> read(const QString& path, qint64 limit)
{
    Result result = readChecked(path, limit);
    if (result.kind != Result::Kind::read)
        return std::nullopt;
    return std::move(result.bytes);
}

std::optional<QByteArray> read(const QString& path)
{
    return read(path, std::numeric_limits<qint64>::max() - 1);
}

} // namespace quillmere::RegularFile
