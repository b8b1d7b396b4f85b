#include "QuillmereCore/RegularFile.h"

#include <QFile>

#include <cerrno>
#include <limits>

#include <fcntl.h>
#include <unistd.h>
#include <sys/stat.h>

namespace quillmere::RegularFile {

Result readChecked(const QString& path, qint64 limit)
{
    using Kind = Result::Kind;
    // No following of a final link, and no waiting on a pipe with no writer.
    const int descriptor = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            return {Kind::missing, {}};
        return {errno == ELOOP ? Kind::notRegular : Kind::unreadable, {}};
    }
    QFile file;
    if (!file.open(descriptor, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(descriptor);
        return {Kind::unreadable, {}};
    }
    struct stat status {};
    if (::fstat(descriptor, &status) != 0)
        return {Kind::unreadable, {}};
    if (!S_ISREG(status.st_mode))
        return {Kind::notRegular, {}};
    if (status.st_size > limit)
        return {Kind::tooLarge, {}};
    // The file may grow between the check and the read: read in pieces up to
    // its end and give up as soon as it passes the limit.
    QByteArray bytes;
    bytes.reserve(status.st_size);
    while (true) {
        const QByteArray piece = file.read(64 * 1024);
        if (file.error() != QFileDevice::NoError)
            return {Kind::unreadable, {}};
        if (piece.isEmpty())
            return {Kind::read, bytes};
        bytes += piece;
        if (bytes.size() > limit)
            return {Kind::tooLarge, {}};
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
