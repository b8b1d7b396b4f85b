#pragma once

#include "QuillmereHardware/SleepBlockerParser.h"
#include "QuillmereHardware/SleepBlockerSource.h"

#include "Platform/SystemRoot/SystemRoot.h"

namespace quillmere {

// The sleep blockers of the machine being read, from the power-management
// assertions held right now (Platform/Assertions). Holds only its settings;
// any thread may read.
class IOKitSleepBlockers : public SleepBlockerSource {
public:
    // processName names the processes that hold assertions, or on whose behalf
    // they are held; without one, name(root, pid) is used.
    explicit IOKitSleepBlockers(SystemRoot root, ProcessNameLookup processName = {});

    // The current sleep blockers, oldest first; an empty list when the
    // assertions cannot be read or are not a list of dictionaries per process.
    std::vector<SleepBlocker> read() override;

    // The short name of a process of the machine under root, or none when it
    // has none or cannot be read.
    static std::optional<QString> name(const SystemRoot& root, std::int32_t pid);

private:
    SystemRoot m_root;
    ProcessNameLookup m_processName;
};

} // namespace quillmere
