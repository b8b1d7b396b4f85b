/*
 * Reads a whole regular file into memory under a size limit. It opens one non-blocking descriptor,
 * checks the type of what was opened, then reads in chunks until end of file or one byte past the
 * limit.
 */
#include "Platform/SystemRoot/SystemFile.h"

#include "Platform/SystemRoot/FileDescriptor.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace quillmere::SystemFile {
std::optional<QByteArray> read(const QString& path, qint64 maxBytes)
{
    if (maxBytes < 0)
        return std::nullopt;
    const QByteArray encoded = QFile::encodeName(path);
    const FileDescriptor file(::open(encoded.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (file.get() < 0)
        return std::nullopt;
    struct stat status {};
    // The type comes from the opened descriptor, not the path, so it describes exactly what will
    // be read.
    if (::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode))
        return std::nullopt;
    // One byte past the limit tells a file that is too large (or grew).
    QByteArray contents;
    char chunk[16384];
    while (contents.size() <= maxBytes) {
        const ssize_t count = ::read(file.get(), chunk, sizeof chunk);
        if (count == 0)
            break;
        if (count < 0) {
            if (errno == EINTR)
                continue;
            return std::nullopt;
        }
        contents.append(chunk, static_cast<qsizetype>(count));
    }
    if (contents.size() > maxBytes)
        return std::nullopt;
    return contents;
}

} // namespace quillmere::SystemFile
