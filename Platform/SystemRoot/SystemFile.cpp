#include "Platform/SystemRoot/SystemFile.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace quillmere::SystemFile {
namespace {

// Closes the descriptor on every path out.
class Descriptor {
public:
    explicit Descriptor(int fd)
        : m_fd(fd)
    {
    }
    ~Descriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    int get() const { return m_fd; }

private:
    int m_fd;
};

} // namespace

std::optional<QByteArray> read(const QString& path, qint64 maxBytes)
{
    if (maxBytes < 0)
        return std::nullopt;
    const QByteArray encoded = QFile::encodeName(path);
    const Descriptor file(::open(encoded.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (file.get() < 0)
        return std::nullopt;
    struct stat status {};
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
