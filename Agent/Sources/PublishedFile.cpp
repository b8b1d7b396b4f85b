/*
 * Writes a whole file through AtomicFile, but skips the write when the bytes equal those last
 * written and the file's stamp still equals the one taken right after that write.
 */
#include "PublishedFile.h"

#include <QFile>

namespace quillmere {

PublishedFile::PublishedFile(QString path, AtomicFile::Durability durability)
    : m_path(std::move(path))
    , m_encodedPath(QFile::encodeName(m_path))
    , m_durability(durability)
{
}

bool PublishedFile::isCurrent() const
{
    // Before the first write, or after one that threw, m_written is empty, so this is false.
    return m_written && FileStamp::of(m_encodedPath) == m_written;
}

bool PublishedFile::write(const QByteArray& bytes)
{
    if (bytes == m_bytes && isCurrent())
        return false;
    // Forgotten first: a write that fails leaves nothing counted as current.
    m_written.reset();
    m_bytes.clear();
    AtomicFile::write(m_path, bytes, m_durability);
    m_written = FileStamp::of(m_encodedPath);
    m_bytes = bytes;
    return true;
}

} // namespace quillmere
