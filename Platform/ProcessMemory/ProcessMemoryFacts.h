#pragma once

#include "Platform/SystemRoot/SystemRoot.h"

#include <QString>

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <vector>

namespace quillmere {

// The facts about the machine's processes that the process-memory reader needs
// beyond the process table (Platform/ProcessTable, which gives a process's path,
// name and responsible process): which processes there are, whose they are, how
// much physical memory each holds, and which one is this program. Read from
// Linux's own files under the system root:
// - the processes are the numbered folders of "proc";
// - a process's user is the effective user id of the "Uid:" line of
//   "proc/<pid>/status";
// - its physical footprint is the private dirty memory and the swapped-out
//   memory of "proc/<pid>/smaps_rollup" (what it alone keeps in memory,
//   compressed or not); a process that cannot be read has none;
// - this program's real user id is the first id of the "Uid:" line of its
//   process (ProcessTable::ownPid) when "proc/self" is under the root; without
//   it (a fixture), this very process's.
// Holds only its system root; any thread may call.
class ProcessMemoryFacts {
public:
    explicit ProcessMemoryFacts(SystemRoot root);

    // Every process, lowest pid first.
    std::vector<pid_t> listAllPids() const;
    // The user a process runs as; none when it cannot be inspected.
    std::optional<uid_t> userID(pid_t pid) const;
    // The process's physical footprint in bytes; none when it cannot be read.
    std::optional<std::uint64_t> physicalFootprint(pid_t pid) const;

    // This program's real user id.
    uid_t realUserID() const;

private:
    QString processFile(pid_t pid, const char* file) const;
    std::optional<std::vector<uid_t>> userIDs(pid_t pid) const;

    SystemRoot m_root;
};

} // namespace quillmere
