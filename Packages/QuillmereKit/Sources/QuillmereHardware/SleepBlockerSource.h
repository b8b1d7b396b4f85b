#pragma once

#include "QuillmereHardware/SleepBlocker.h"

#include <optional>
#include <vector>

namespace quillmere {

// Where the hardware facade takes the current sleep blockers from.
class SleepBlockerSource {
public:
    virtual ~SleepBlockerSource() = default;

    // The sleep-preventing assertions held right now, oldest first. Never
    // fails: what cannot be read is left out, up to an empty list.
    virtual std::vector<SleepBlocker> read() = 0;
    // The same, or none when whoever keeps the list cannot be asked at all, so
    // that "no blockers" is never said of a list nobody could read.
    virtual std::optional<std::vector<SleepBlocker>> readIfReachable() { return read(); }
};

} // namespace quillmere
