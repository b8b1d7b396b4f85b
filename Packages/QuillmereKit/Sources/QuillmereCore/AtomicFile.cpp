#include "QuillmereCore/AtomicFile.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

namespace {

FileWriteError writeFailure(const QByteArray& path, int error)
{
    return FileWriteError("Cannot write " + path.toStdString() + ": " + std::strerror(error));
}

// A new file beside the target, removed again unless it was moved into place.
class TemporaryFile {
public:
    // The target's folder is made only when the file cannot be created for
    // want of it, so that a file rewritten every minute costs no look at its
    // folder each time.
    TemporaryFile(const QString& path, const QByteArray& target)
        : m_path(target + ".XXXXXX")
        , m_descriptor(create(m_path))
    {
        if (m_descriptor < 0 && (errno == ENOENT || errno == ENOTDIR)) {
            makeFolder(QFileInfo(path).absolutePath());
            m_path = target + ".XXXXXX";
            m_descriptor = create(m_path);
        }
        if (m_descriptor < 0)
            throw writeFailure(target, errno);
    }
    ~TemporaryFile()
    {
        if (m_descriptor >= 0)
            ::close(m_descriptor);
        if (!m_placed)
            ::unlink(m_path.constData());
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    // Returns 0 or the error number of the failed write or close.
    int fill(const QByteArray& bytes)
    {
        for (qsizetype written = 0; written < bytes.size();) {
            const ssize_t step = ::write(m_descriptor, bytes.constData() + written, std::size_t(bytes.size() - written));
            if (step < 0 && errno == EINTR)
                continue;
            if (step < 0)
                return errno;
            written += step;
        }
        // A failed close can be the write-back's failure: the file is not good.
        const int closed = ::close(std::exchange(m_descriptor, -1));
        return closed == 0 ? 0 : errno;
    }
    int placeAt(const QByteArray& target)
    {
        if (::rename(m_path.constData(), target.constData()) != 0)
            return errno;
        m_placed = true;
        return 0;
    }

private:
    static int create(QByteArray& path) { return ::mkostemp(path.data(), O_CLOEXEC); }

    QByteArray m_path;
    int m_descriptor;
    bool m_placed = false;
};

void writeDeferred(const QString& path, const QByteArray& bytes)
{
    const QByteArray target = QFile::encodeName(path);
    TemporaryFile file(path, target);
    if (const int error = file.fill(bytes))
        throw writeFailure(target, error);
    if (const int error = file.placeAt(target))
        throw writeFailure(target, error);
}

} // namespace

void write(const QString& path, const QByteArray& bytes, Durability durability)
{
    if (durability == Durability::deferred) {
        writeDeferred(path, bytes);
        return;
    }
    makeFolder(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    // Flush before committing: commit() does not notice a failure of the
    // buffered write it makes itself (disk full, file too large) and would
    // put a cut-off file in place of the old one.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.flush() || !file.commit())
        throw FileWriteError("Cannot write " + QFile::encodeName(path).toStdString() + ": "
                             + file.errorString().toStdString());
}

namespace {

// The target's name in the name of a temporary file: "<target>.<six letters
// or digits>", the six that mkostemp and QSaveFile put after it. None for any
// other name. Plain parsing, as the targets' match below: the agent runs them
// at every start, and a regular expression would bring its engine's memory
// for these few checks.
std::optional<QString> temporaryTarget(const QString& name)
{
    constexpr qsizetype suffix = 6;
    const qsizetype dot = name.size() - suffix - 1;
    // A name with a line break in it is none of ours.
    if (dot < 1 || name[dot] != QLatin1Char('.') || name.left(dot).contains(QLatin1Char('\n')))
        return std::nullopt;
    for (qsizetype i = dot + 1; i < name.size(); ++i) {
        const char16_t c = name[i].unicode();
        if (!((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z')))
            return std::nullopt;
    }
    return name.left(dot);
}

// Whether a name is one of targets: a whole name, or "*" and how names end.
bool isTarget(const QStringList& targets, const QString& name)
{
    return std::any_of(targets.begin(), targets.end(), [&name](const QString& target) {
        return target.startsWith(QLatin1Char('*')) ? name.endsWith(QStringView(target).mid(1)) : name == target;
    });
}

} // namespace

QStringList removeLeftovers(const QString& folder, const QStringList& targets, double before)
{
    QStringList removed;
    QDirIterator entries(folder, QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDirIterator::Subdirectories);
    while (entries.hasNext()) {
        const QFileInfo entry = entries.nextFileInfo();
        const std::optional<QString> target = temporaryTarget(entry.fileName());
        if (!target || !isTarget(targets, *target))
            continue;
        if (entry.lastModified().toMSecsSinceEpoch() >= qint64(before * 1000))
            continue;
        if (QFile::remove(entry.filePath()))
            removed.append(entry.filePath());
    }
    return removed;
}

} // namespace quillmere::AtomicFile
