#pragma once

#include "Platform/SystemRoot/FileStamp.h"

#include "QuillmereCore/AtomicFile.h"

#include <QByteArray>
#include <QString>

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
    QString m_path;
    QByteArray m_encodedPath;
    AtomicFile::Durability m_durability;
    QByteArray m_bytes;
    std::optional<FileStamp> m_written;
};

} // namespace quillmere
