#include "QuillmereCore/AtomicFile.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <cstring>

#include <sys/stat.h>

namespace quillmere::AtomicFile {

void makeFolder(const QString& folder)
{
    const QString clean = QDir::cleanPath(QDir(folder).absolutePath());
    if (QFileInfo(clean).isDir())
        return;
    const QString parent = QFileInfo(clean).path();
    if (parent != clean)
        makeFolder(parent);
    const QByteArray native = QFile::encodeName(clean);
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        throw FileWriteError("Cannot create folder " + native.toStdString() + ": " + std::strerror(errno));
    if (!QFileInfo(clean).isDir())
        throw FileWriteError("Cannot create folder " + native.toStdString() + ": a file is in the way");
}

void write(const QString& path, const QByteArray& bytes)
{
    makeFolder(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    // Flush before committing: commit() does not notice a failure of the
    // buffered write it makes itself (disk full, file too large) and would
    // put a cut-off file in place of the old one.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.flush() || !file.commit())
        throw FileWriteError("Cannot write " + QFile::encodeName(path).toStdString() + ": "
                             + file.errorString().toStdString());
}

} // namespace quillmere::AtomicFile
