#include "PublishedFile.h"

#include <QFile>

#include <sys/stat.h>

namespace quillmere {

PublishedFile::PublishedFile(QString path, AtomicFile::Durability durability)
    : m_path(std::move(path))
    , m_encodedPath(QFile::encodeName(m_path))
    , m_durability(durability)
{
}

std::optional<PublishedFile::Stamp> PublishedFile::stamp() const
{
    struct stat status {};
    if (::stat(m_encodedPath.constData(), &status) != 0)
        return std::nullopt;
    constexpr std::int64_t billion = 1000000000;
    return Stamp {
        .device = status.st_dev,
        .inode = status.st_ino,
        .size = status.st_size,
        .modifiedNs = status.st_mtim.tv_sec * billion + status.st_mtim.tv_nsec,
        .changedNs = status.st_ctim.tv_sec * billion + status.st_ctim.tv_nsec,
    };
}

bool PublishedFile::isCurrent() const
{
    return m_written && stamp() == m_written;
}

bool PublishedFile::write(const QByteArray& bytes)
{
    if (bytes == m_bytes && isCurrent())
        return false;
    // Forgotten first: a write that fails leaves nothing counted as current.
    m_written.reset();
    m_bytes.clear();
    AtomicFile::write(m_path, bytes, m_durability);
    m_written = stamp();
    m_bytes = bytes;
    return true;
}

} // namespace quillmere
