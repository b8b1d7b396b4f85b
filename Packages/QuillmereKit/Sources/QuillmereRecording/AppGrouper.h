#pragma once

#include "QuillmereHardware/ProcessSample.h"
#include "QuillmereRecording/AppGrouping.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace quillmere {

// Groups sample after sample into apps as AppGrouping::group does, keeping
// each process's app name and icon path from one sample to the next: a
// process still running under the same executable is not named again. The
// names follow from the path alone, so the path a process was named from is
// kept with it and compared; a pid now running another program, or a process
// that changed its executable, is named anew. Processes that are gone are
// forgotten at the next sample. Not shared between threads.
class AppGrouper {
public:
    AppGrouping::Grouped group(const std::vector<ProcessSample>& samples);

    // How many processes were named from their paths so far: those not known
    // from the sample before.
    std::size_t namings() const { return m_namings; }

private:
    struct Named {
        QString path;
        AppGrouping::Naming naming;
    };
    const Named& named(const ProcessSample& sample, std::unordered_map<std::int32_t, Named>& seen);

    std::unordered_map<std::int32_t, Named> m_processes;
    std::size_t m_namings = 0;
};

} // namespace quillmere
