#pragma once

#include "QuillmereCore/AtomicFile.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>

namespace quillmere {

// A file this process writes whole and others only read, such as the widget
// snapshot: written again only when its bytes change, or when the file on disk
// is no longer the one written last (removed, replaced or changed by someone
// else). Not shared between threads.
class PublishedFile {
public:
    PublishedFile(QString path, AtomicFile::Durability durability);

    // Whether the file on disk is still the one this object wrote last.
    bool isCurrent() const;
    // Writes bytes unless the current file holds them already; true when it
    // wrote. Throws FileWriteError, and then writes again at the next call.
    bool write(const QByteArray& bytes);

private:
    // What the file system says of the file: a write by anyone else changes
    // at least one of these.
    struct Stamp {
        std::uint64_t device = 0;
        std::uint64_t inode = 0;
        std::int64_t size = 0;
        std::int64_t modifiedNs = 0;
        std::int64_t changedNs = 0;
        friend bool operator==(const Stamp&, const Stamp&) = default;
    };
    std::optional<Stamp> stamp() const;

    QString m_path;
    QByteArray m_encodedPath;
    AtomicFile::Durability m_durability;
    QByteArray m_bytes;
    std::optional<Stamp> m_written;
};

} // namespace quillmere
