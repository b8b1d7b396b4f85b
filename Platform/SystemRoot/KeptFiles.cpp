#include "Platform/SystemRoot/KeptFiles.h"

#include <QFile>

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <array>
#include <cerrno>

namespace quillmere {

std::optional<QByteArray> KeptFiles::readWhole(int file, qint64 maxBytes)
{
    if (maxBytes < 0)
        return std::nullopt;
    // Most of these files are a line or a few kilobytes: read onto the stack,
    // then copied once at their size.
    std::array<char, 16384> chunk;
    QByteArray contents;
    for (;;) {
        const ssize_t count = ::pread(file, chunk.data(), chunk.size(), static_cast<off_t>(contents.size()));
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            return std::nullopt;
        contents.append(chunk.data(), static_cast<qsizetype>(count));
        // One byte past the limit tells a file that is too large (or grew).
        if (contents.size() > maxBytes)
            return std::nullopt;
        // The kernel writes its text whole into a buffer this large, and a
        // regular file reads short only at its end.
        if (static_cast<std::size_t>(count) < chunk.size())
            return contents;
    }
}

bool KeptFiles::stillThere(const Kept& kept, const QByteArray& path)
{
    if (kept.kernel)
        return true;
    struct stat status {};
    return ::stat(path.constData(), &status) == 0 && status.st_dev == kept.device && status.st_ino == kept.inode;
}

std::optional<QByteArray> KeptFiles::read(const QString& path, qint64 maxBytes)
{
    return find(path, maxBytes, Check::path).contents;
}

KeptFiles::Found KeptFiles::find(const QString& path, qint64 maxBytes, Check check)
{
    const QByteArray encoded = QFile::encodeName(path);
    const std::lock_guard hold(m_lock);
    if (const auto found = m_kept.find(path); found != m_kept.end()) {
        if (check == Check::vouched || stillThere(found->second, encoded)) {
            auto contents = readWhole(found->second.file.get(), maxBytes);
            // A kernel file whose device or process has gone fails or reads
            // empty: opened again below, it tells what is there now.
            if (contents && !(found->second.kernel && contents->isEmpty()))
                return {std::move(contents)};
        }
        m_kept.erase(found);
    }

    // Without waiting, so that a pipe in a file's place can never block.
    FileDescriptor file(::open(encoded.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (file.get() < 0)
        return {std::nullopt, errno == ENOENT};
    struct stat status {};
    if (::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode))
        return {};
    auto contents = readWhole(file.get(), maxBytes);
    if (!contents || m_kept.size() >= largestCount)
        return {std::move(contents)};
    struct statfs volume {};
    const bool kernel = ::fstatfs(file.get(), &volume) == 0
        && (volume.f_type == PROC_SUPER_MAGIC || volume.f_type == SYSFS_MAGIC);
    m_kept.emplace(path, Kept {std::move(file), kernel, status.st_dev, status.st_ino});
    return {std::move(contents)};
}

std::size_t KeptFiles::openCount()
{
    const std::lock_guard hold(m_lock);
    return m_kept.size();
}

} // namespace quillmere
