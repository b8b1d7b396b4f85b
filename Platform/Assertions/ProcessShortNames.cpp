#include "Platform/Assertions/ProcessShortNames.h"

#include <QFile>

#include <algorithm>
#include <cstring>

namespace quillmere {

ProcessShortNames::ProcessShortNames(SystemRoot root)
    : m_root(std::move(root))
{
}

int ProcessShortNames::procName(pid_t pid, char* buffer, std::uint32_t size) const
{
    if (pid <= 0 || buffer == nullptr || size < 2)
        return 0;
    QFile file(m_root.path(QStringLiteral("/proc/") + QString::number(pid) + QStringLiteral("/comm")));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    // The kernel ends the name with a line feed; a name is short, so a little
    // more than the buffer is all that is ever needed.
    QByteArray name = file.read(qint64(size));
    const qsizetype lineEnd = name.indexOf('\n');
    if (lineEnd >= 0)
        name.truncate(lineEnd);
    const auto copied = std::min<qsizetype>(name.size(), qsizetype(size) - 1);
    std::memcpy(buffer, name.constData(), size_t(copied));
    buffer[copied] = '\0';
    return int(copied);
}

} // namespace quillmere
