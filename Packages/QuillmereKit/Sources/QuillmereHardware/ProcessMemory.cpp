/*
 * Lists the current user's processes with their physical footprints, one entry per pid in the
 * order facts lists them, skipping this program, pids below 1, other users' processes, empty or
 * unknown footprints and processes whose path cannot be read.
 */
#include "QuillmereHardware/ProcessMemory.h"

#include "QuillmereHardware/ProcessPath.h"

namespace quillmere::ProcessMemory {

std::vector<Process> read(const ProcessMemoryFacts& facts, const ProcessTable& table)
{
    const pid_t own = table.ownPid();
    const uid_t user = facts.realUserID();
    std::vector<Process> result;
    for (const pid_t pid : facts.listAllPids()) {
        if (pid < 1 || pid == own || facts.userID(pid) != user)
            continue;
        const auto footprint = facts.physicalFootprint(pid);
        if (!footprint || *footprint == 0)
            continue;
        auto path = ProcessPath::of(table, pid);
        if (!path)
            continue;
        // An XPC service's memory belongs to the app it works for.
        if (path->contains(QLatin1String(".xpc/"))) {
            // The service keeps its own footprint but takes the path of a valid, different
            // responsible pid, when that path can be read; entries that end up sharing a path are
            // not merged.
            const pid_t responsible = table.responsiblePid(pid);
            if (responsible > 0 && responsible != pid) {
                if (auto appPath = ProcessPath::of(table, responsible))
                    path = std::move(appPath);
            }
        }
        result.push_back({*path, *footprint});
    }
    return result;
}

} // namespace quillmere::ProcessMemory
