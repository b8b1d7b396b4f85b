/*
 * Answers questions about single processes by reading Linux proc files through ProcText. Each path
 * is built by processFile from a pid and a file name, then read against the stored system root.
 * userID and realUserID both go through userIDs, which parses the whole Uid: line of status.
 * physicalFootprint reads smaps_rollup instead.
 */
#include "Platform/ProcessMemory/ProcessMemoryFacts.h"

#include "Platform/ProcFiles/ProcText.h"
#include "Platform/ProcessTable/ProcessTable.h"

#include <QFileInfo>

#include <unistd.h>

namespace quillmere {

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
    // At least two ids are required so that userID can take the second, the effective id, without
    // going out of range. Any field that is not a decimal makes the whole line fail.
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
    // The values are in kilobytes, and a missing key or unreadable number adds 0. For example,
    // Private_Dirty 1200 and Swap 300 give 1500 * 1024 = 1536000 bytes.
    for (const char* key : {"Private_Dirty:", "Swap:"}) {
        const auto fields = ProcText::fieldsAfter(*rollup, key);
        if (!fields || fields->empty())
            continue;
        kilobytes += SystemFile::decimal<std::uint64_t>(fields->front()).value_or(0);
    }
    return kilobytes * 1024;
}

uid_t ProcessMemoryFacts::realUserID() const
{
    // Falls back to this process's getuid when the root has no proc/self link, or when the status
    // of the process it names cannot be read.
    if (QFileInfo(m_root.path(QStringLiteral("/proc/self"))).isSymLink()) {
        if (const auto ids = userIDs(ProcessTable(m_root).ownPid()))
            return ids->front();
    }
    return ::getuid();
}

} // namespace quillmere
