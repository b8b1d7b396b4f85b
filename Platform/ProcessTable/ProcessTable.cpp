#include "Platform/ProcessTable/ProcessTable.h"

#include "Platform/SystemRoot/SystemFile.h"

#include <algorithm>
#include <QFile>

#include <unistd.h>

#include <cstring>
#include <optional>

namespace quillmere {
namespace {

// A pid's files are a line or a path long; anything larger is not such a file.
constexpr qint64 maximumEntrySize = 4096;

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
{
}

QString ProcessTable::entry(pid_t pid, const char* file) const
{
    return m_root.path(QStringLiteral("/proc/") + QString::number(pid) + QLatin1Char('/') + QLatin1String(file));
}

int ProcessTable::pidPath(pid_t pid, char* buffer, std::uint32_t size) const
{
    if (pid < 0)
        return 0;
    const QByteArray link = QFile::encodeName(entry(pid, "exe"));
    // The link's own target, as the kernel gives it for a live process; one byte
    // more than a path may hold tells a target that was cut off.
    QByteArray target(static_cast<qsizetype>(maximumEntrySize) + 1, '\0');
    const ssize_t length = readlink(link.constData(), target.data(), static_cast<std::size_t>(target.size()));
    if (length <= 0 || length > maximumEntrySize)
        return 0;
    target.truncate(length);
    return copyOut(target, buffer, size);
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

} // namespace quillmere
