/*
 * Keeps one private per-user folder for pictures handed to other apps: forCurrentUser picks its
 * place, put checks the name, readies the folder through prepare and writes the bytes atomically.
 * prepare runs on every put, so each new picture replaces the files of ours left from before.
 */
#include "ShareFolder.h"

#include "AppLog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

namespace quillmere {
namespace {

std::string systemError(const char* what, const QString& path)
{
    // Reads errno as the failed call left it, so it is built right after that call.
    return QStringLiteral("%1 %2: %3").arg(QString::fromUtf8(what), path, QString::fromUtf8(std::strerror(errno))).toStdString();
}

} // namespace

ShareFolder::ShareFolder(QString path)
    : m_path(std::move(path))
{
}

ShareFolder ShareFolder::forCurrentUser()
{
    QString base = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        base = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    return ShareFolder(base + u'/' + QString::fromLatin1(name));
}

void ShareFolder::prepare() const
{
    const QByteArray folder = QFile::encodeName(m_path);
    struct stat status {};
    // lstat, not stat: a link under the folder's name is examined as a link and then refused below
    // rather than followed.
    if (::lstat(folder.constData(), &status) != 0) {
        if (errno != ENOENT)
            throw Error(systemError("Cannot read", m_path));
        if (!QDir().mkpath(QFileInfo(m_path).path()))
            throw Error(QStringLiteral("Cannot create %1").arg(QFileInfo(m_path).path()).toStdString());
        // EEXIST is tolerated because something may appear between the first lstat and mkdir; the
        // second lstat then judges it.
        if (::mkdir(folder.constData(), 0700) != 0 && errno != EEXIST)
            throw Error(systemError("Cannot create", m_path));
        // Whatever is there now, made by us or not, is checked below.
        if (::lstat(folder.constData(), &status) != 0)
            throw Error(systemError("Cannot read", m_path));
    }
    if (!S_ISDIR(status.st_mode) || status.st_uid != ::getuid())
        throw Error(QStringLiteral("%1 is not a folder of ours").arg(m_path).toStdString());
    // Only the permission bits are compared; a folder at 0755, for example, is narrowed to 0700.
    if ((status.st_mode & 07777) != 0700 && ::chmod(folder.constData(), 0700) != 0)
        throw Error(systemError("Cannot protect", m_path));

    const QDir dir(m_path);
    for (const QString& entry : dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        const QByteArray file = QFile::encodeName(dir.filePath(entry));
        struct stat entryStatus {};
        // Unreadable entries, other users' entries and folders stay; a failed removal is only
        // logged, so put still writes.
        if (::lstat(file.constData(), &entryStatus) != 0 || entryStatus.st_uid != ::getuid()
            || S_ISDIR(entryStatus.st_mode))
            continue;
        // unlink removes a link itself, never what it points at.
        if (::unlink(file.constData()) != 0)
            qCWarning(appLog(), "Could not remove %s from the share folder: %s", file.constData(), std::strerror(errno));
    }
}

QString ShareFolder::put(const QByteArray& bytes, const QString& fileName) const
{
    if (fileName.isEmpty() || fileName.contains(u'/') || fileName.contains(QChar(0)) || fileName.startsWith(u'.'))
        throw Error(QStringLiteral("Not a file name: %1").arg(fileName).toStdString());
    prepare();
    const QString target = QDir(m_path).filePath(fileName);
    QSaveFile file(target);
    // QSaveFile writes a temporary file and renames it on commit, so no half-written picture
    // appears under the name; a short write counts as failure.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw Error(file.errorString().toStdString());
    return target;
}

} // namespace quillmere
