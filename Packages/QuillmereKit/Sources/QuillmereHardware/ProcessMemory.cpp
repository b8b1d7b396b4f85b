#include "QuillmereHardware/ProcessMemory.h"

namespace quillmere::ProcessMemory {
namespace {

// A process's executable path, or its name when the path cannot be found.
std::optional<QString> pathOf(const ProcessMemoryFacts& facts, pid_t pid)
{
    if (auto path = facts.path(pid))
        return path;
    return facts.name(pid);
}

} // namespace

std::vector<Process> read(const ProcessMemoryFacts& facts)
{
    const pid_t own = facts.ownPid();
    const uid_t user = facts.realUserID();
    std::vector<Process> result;
    for (const pid_t pid : facts.listAllPids()) {
        if (pid < 1 || pid == own || facts.userID(pid) != user)
            continue;
        const auto footprint = facts.physicalFootprint(pid);
        if (!footprint || *footprint == 0)
            continue;
        auto path = pathOf(facts, pid);
        if (!path)
            continue;
        // An XPC service's memory belongs to the app it works for.
        if (path->contains(QLatin1String(".xpc/"))) {
            const auto responsible = facts.responsiblePid(pid);
            if (responsible && *responsible > 0 && *responsible != pid) {
                if (auto appPath = pathOf(facts, *responsible))
                    path = std::move(appPath);
            }
        }
        result.push_back({*path, *footprint});
    }
    return result;
}

} // namespace quillmere::ProcessMemory
