#include "Platform/ProcessMemory/ProcessMemoryFacts.h"

#include "Platform/ProcFiles/ProcText.h"

#include <QFile>
#include <QFileInfo>

#include <unistd.h>

namespace quillmere {
namespace {

// The raw target of a symbolic link; none when path is no link.
std::optional<QString> linkTarget(const QString& path)
{
    const QByteArray encoded = QFile::encodeName(path);
    QByteArray target(4096, '\0');
    const ssize_t length = ::readlink(encoded.constData(), target.data(), target.size());
    if (length <= 0 || length >= target.size())
        return std::nullopt;
    target.truncate(length);
    return QFile::decodeName(target);
}

} // namespace

ProcessMemoryFacts::ProcessMemoryFacts(SystemRoot root)
    : m_root(std::move(root))
{
}

QString ProcessMemoryFacts::processFile(pid_t pid, const char* file) const
{
    return QStringLiteral("/proc/") + QString::number(pid) + u'/' + QLatin1String(file);
}

std::vector<pid_t> ProcessMemoryFacts::listAllPids() const
{
    const std::vector<int> pids = ProcText::processIDs(m_root);
    return {pids.begin(), pids.end()};
}

std::optional<std::vector<uid_t>> ProcessMemoryFacts::userIDs(pid_t pid) const
{
    const auto status = ProcText::read(m_root, processFile(pid, "status"));
    if (!status)
        return std::nullopt;
    // "Uid:" real, effective, saved and file-system user ids.
    const auto fields = ProcText::fieldsAfter(*status, "Uid:");
    if (!fields || fields->size() < 2)
        return std::nullopt;
    std::vector<uid_t> ids;
    for (const QByteArrayView field : *fields) {
        const auto id = SystemFile::decimal<uid_t>(field);
        if (!id)
            return std::nullopt;
        ids.push_back(*id);
    }
    return ids;
}

std::optional<uid_t> ProcessMemoryFacts::userID(pid_t pid) const
{
    const auto ids = userIDs(pid);
    if (!ids)
        return std::nullopt;
    return ids->at(1);
}

std::optional<std::uint64_t> ProcessMemoryFacts::physicalFootprint(pid_t pid) const
{
    const auto rollup = ProcText::read(m_root, processFile(pid, "smaps_rollup"));
    if (!rollup)
        return std::nullopt;
    std::uint64_t kilobytes = 0;
    for (const char* key : {"Private_Dirty:", "Swap:"}) {
        const auto fields = ProcText::fieldsAfter(*rollup, key);
        if (!fields || fields->empty())
            continue;
        kilobytes += SystemFile::decimal<std::uint64_t>(fields->front()).value_or(0);
    }
    return kilobytes * 1024;
}

pid_t ProcessMemoryFacts::ownPid() const
{
    if (const auto self = linkTarget(m_root.path(QStringLiteral("/proc/self")))) {
        const auto pid = SystemFile::decimal<pid_t>(QFileInfo(*self).fileName().toLatin1());
        if (pid && *pid > 0)
            return *pid;
    }
    return ::getpid();
}

uid_t ProcessMemoryFacts::realUserID() const
{
    if (linkTarget(m_root.path(QStringLiteral("/proc/self")))) {
        if (const auto ids = userIDs(ownPid()))
            return ids->front();
    }
    return ::getuid();
}

} // namespace quillmere
