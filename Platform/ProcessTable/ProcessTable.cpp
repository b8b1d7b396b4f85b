#include "Platform/ProcessTable/ProcessTable.h"

#include "Platform/SystemRoot/SystemFile.h"

#include <QFile>
#include <QFileInfo>

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>

namespace quillmere {
namespace {

// A pid's files are a line or a path long; anything larger is not such a file.
constexpr qint64 maximumEntrySize = 4096;

// The raw target of a symbolic link; none when path is no link or the target
// does not fit a path's size.
std::optional<QByteArray> linkTarget(const QString& path)
{
    const QByteArray link = QFile::encodeName(path);
    // One byte more than a path may hold tells a target that was cut off.
    std::array<char, maximumEntrySize + 1> target;
    const ssize_t length = readlink(link.constData(), target.data(), target.size());
    if (length <= 0 || length > maximumEntrySize)
        return std::nullopt;
    return QByteArray(target.data(), static_cast<qsizetype>(length));
}

// Copies bytes and a zero byte into a caller's buffer when both fit; returns
// the length written, or 0 (buffer untouched) when they do not.
int copyOut(const QByteArray& bytes, char* buffer, std::uint32_t size)
{
    if (bytes.isEmpty() || buffer == nullptr || static_cast<std::uint64_t>(bytes.size()) >= size)
        return 0;
    std::memcpy(buffer, bytes.constData(), static_cast<std::size_t>(bytes.size()));
    buffer[bytes.size()] = '\0';
    return static_cast<int>(bytes.size());
}

} // namespace

ProcessTable::ProcessTable(SystemRoot root)
    : m_root(std::move(root))
    , m_proc(m_root.path(QStringLiteral("/proc")))
{
}

QString ProcessTable::entry(pid_t pid, const char* file) const
{
    // A number and a fixed name below the rooted folder: nothing to resolve.
    return m_proc + QLatin1Char('/') + QString::number(pid) + QLatin1Char('/') + QLatin1String(file);
}

int ProcessTable::pidPath(pid_t pid, char* buffer, std::uint32_t size) const
{
    if (pid < 0)
        return 0;
    // The link's own target, as the kernel gives it for a live process.
    const auto target = linkTarget(entry(pid, "exe"));
    return target ? copyOut(*target, buffer, size) : 0;
}

int ProcessTable::name(pid_t pid, char* buffer, std::uint32_t size) const
{
    if (pid < 0)
        return 0;
    auto contents = SystemFile::read(entry(pid, "comm"), maximumEntrySize);
    if (!contents)
        return 0;
    if (contents->endsWith('\n'))
        contents->chop(1);
    // Unlike a path, a name is still useful cut short: it is truncated to fit.
    if (size == 0)
        return 0;
    contents->truncate(std::min<qsizetype>(contents->size(), size - 1));
    return copyOut(*contents, buffer, size);
}

pid_t ProcessTable::responsiblePid(pid_t pid) const
{
    if (pid < 0)
        return -1;
    const auto contents = SystemFile::read(entry(pid, "responsible"), maximumEntrySize);
    if (!contents)
        return -1;
    const auto responsible = SystemFile::decimal<pid_t>(contents->trimmed());
    if (!responsible || *responsible <= 0)
        return -1;
    return *responsible;
}

pid_t ProcessTable::ownPid() const
{
    if (const auto self = linkTarget(m_root.path(QStringLiteral("/proc/self")))) {
        const auto pid = SystemFile::decimal<pid_t>(QFileInfo(QFile::decodeName(*self)).fileName().toLatin1());
        if (pid && *pid > 0)
            return *pid;
    }
    return ::getpid();
}

} // namespace quillmere
