#include "QuillmereCore/RegularFile.h"

#include <QFile>

#include <limits>

#include <fcntl.h>
#include <unistd.h>
#include <sys/stat.h>

namespace quillmere::RegularFile {

std::optional<QByteArray> read(const QString& path, qint64 limit)
{
    // No following of a final link, and no waiting on a pipe with no writer.
    const int descriptor = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0)
        return std::nullopt;
    QFile file;
    if (!file.open(descriptor, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(descriptor);
        return std::nullopt;
    }
    struct stat status {};
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode) || status.st_size > limit)
        return std::nullopt;
    // The file may grow between the check and the read: read in pieces up to
    // its end and give up as soon as it passes the limit.
    QByteArray bytes;
    bytes.reserve(status.st_size);
    while (true) {
        const QByteArray piece = file.read(64 * 1024);
        if (file.error() != QFileDevice::NoError)
            return std::nullopt;
        if (piece.isEmpty())
            return bytes;
        bytes += piece;
        if (bytes.size() > limit)
            return std::nullopt;
    }
}

std::optional<QByteArray> read(const QString& path)
{
    return read(path, std::numeric_limits<qint64>::max() - 1);
}

} // namespace quillmere::RegularFile
