/*
 * Lists the processes holding power assertions. read copies the assertions grouped by process,
 * checks that each group is a list of maps, files them under 32-bit pids and hands them to
 * SleepBlockerParser with the name lookup. When no lookup is given, the constructor installs one
 * that reads the name from the process table.
 */
#include "QuillmereHardware/IOKitSleepBlockers.h"

#include "QuillmereHardware/CBufferText.h"

#include "Platform/Assertions/PowerAssertions.h"
#include "Platform/ProcessTable/ProcessTable.h"

#include <array>

namespace quillmere {

IOKitSleepBlockers::IOKitSleepBlockers(SystemRoot root, ProcessNameLookup processName)
    : m_root(std::move(root))
    , m_processName(std::move(processName))
{
    // The lambda captures its own copy of the root, so it never refers back to this object.
    if (!m_processName)
        m_processName = [root = m_root](std::int32_t pid) { return name(root, pid); };
}

std::vector<SleepBlocker> IOKitSleepBlockers::read()
{
    const auto copied = PowerAssertions(m_root).copyAssertionsByProcess();
    // A copy that fails gives an empty list, the same as a machine with no assertions.
    if (!copied)
        return {};
    std::map<std::int32_t, std::vector<QVariantMap>> byProcess;
    for (const auto& [key, value] : *copied) {
        // Any value of the wrong shape discards the whole result, not just that process's part.
        if (value.metaType().id() != QMetaType::QVariantList)
            return {};
        std::vector<QVariantMap> list;
        for (const QVariant& assertion : value.toList()) {
            if (assertion.metaType().id() != QMetaType::QVariantMap)
                return {};
            list.push_back(assertion.toMap());
        }
        // The key's 32-bit value, as the call's numbers are read; should two
        // keys meet there, their lists are kept in key order.
        auto& held = byProcess[static_cast<std::int32_t>(key)];
        held.insert(held.end(), list.begin(), list.end());
    }
    return SleepBlockerParser::parse(byProcess, m_processName);
}

std::optional<QString> IOKitSleepBlockers::name(const SystemRoot& root, std::int32_t pid)
{
    // The buffer is zero-filled before the call; a result below 1 means no name was read.
    std::array<char, 256> buffer {};
    if (ProcessTable(root).name(pid, buffer.data(), buffer.size()) < 1)
        return std::nullopt;
    return stringFromCBuffer(buffer);
}

} // namespace quillmere
