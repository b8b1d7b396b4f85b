#include "Platform/PropertyList/PropertyListFiles.h"

#include "Platform/PropertyList/PropertyList.h"

#include <QFile>

#include <sys/stat.h>

namespace quillmere {

bool PropertyListFiles::Stamp::operator==(const Stamp& other) const
{
    const auto same = [](const timespec& x, const timespec& y) { return x.tv_sec == y.tv_sec && x.tv_nsec == y.tv_nsec; };
    return device == other.device && inode == other.inode && size == other.size && same(modified, other.modified)
        && same(changed, other.changed);
}

std::optional<PropertyListFiles::Stamp> PropertyListFiles::stampOf(const QString& path)
{
    struct stat status {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return std::nullopt;
    return Stamp {status.st_dev, status.st_ino, status.st_size, status.st_mtim, status.st_ctim};
}

std::optional<QVariant> PropertyListFiles::read(const QString& path, qint64 maxBytes)
{
    timespec now {};
    clock_gettime(CLOCK_REALTIME, &now);
    const std::optional<Stamp> stamp = stampOf(path);
    if (!stamp)
        return std::nullopt;
    {
        const std::lock_guard lock(m_lock);
        const auto kept = m_entries.find(path);
        if (kept != m_entries.end() && kept->second.settled && kept->second.stamp == *stamp
            && kept->second.maxBytes == maxBytes)
            return kept->second.value;
    }
    const bool settled = stamp->modified.tv_sec < now.tv_sec - 1 && stamp->changed.tv_sec < now.tv_sec - 1;
    // Parsed outside the lock: a slow file holds no other reader back. A file
    // replaced between the stamp and the read is kept under the older stamp,
    // so the next read parses it again.
    std::optional<QVariant> value = PropertyList::readFile(path, maxBytes);
    const std::lock_guard lock(m_lock);
    if (m_entries.size() >= largestCount && !m_entries.contains(path))
        m_entries.clear();
    m_entries.insert_or_assign(path, Entry {*stamp, settled, maxBytes, value});
    return value;
}

} // namespace quillmere
