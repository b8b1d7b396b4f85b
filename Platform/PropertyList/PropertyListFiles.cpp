#include "Platform/PropertyList/PropertyListFiles.h"

#include "Platform/PropertyList/PropertyList.h"

#include <QFile>

namespace quillmere {

std::optional<QVariant> PropertyListFiles::read(const QString& path, qint64 maxBytes)
{
    timespec now {};
    clock_gettime(CLOCK_REALTIME, &now);
    const std::optional<FileStamp> stamp = FileStamp::of(QFile::encodeName(path));
    if (!stamp)
        return std::nullopt;
    {
        const std::lock_guard lock(m_lock);
        const auto kept = m_entries.find(path);
        if (kept != m_entries.end() && kept->second.settled && kept->second.stamp == *stamp
            && kept->second.maxBytes == maxBytes)
            return kept->second.value;
    }
    const bool settled = stamp->modifiedNs / FileStamp::nsPerSecond < now.tv_sec - 1
        && stamp->changedNs / FileStamp::nsPerSecond < now.tv_sec - 1;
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
