#pragma once

#include "Platform/ProcessMemory/ProcessMemoryFacts.h"
#include "Platform/ProcessTable/ProcessTable.h"

#include <QString>

#include <cstdint>
#include <vector>

namespace quillmere::ProcessMemory {

// A process of the user and the physical memory it holds.
struct Process {
    // The executable's path, or the responsible app's path for an XPC service.
    QString path;
    std::uint64_t bytes = 0;
    friend bool operator==(const Process&, const Process&) = default;
};

// The user's processes with their physical footprints, in the order of the
// process list: which processes, whose and how large from facts, their paths
// and responsible apps from table. Left out: this program, other users'
// processes, processes that hold no memory or cannot be inspected, and those
// without a path. Never fails; stateless and blocking.
std::vector<Process> read(const ProcessMemoryFacts& facts, const ProcessTable& table);

} // namespace quillmere::ProcessMemory
