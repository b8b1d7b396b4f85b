#pragma once

#include "QuillmereHardware/PowerLogEntry.h"

#include <vector>

namespace quillmere {

// Where the hardware facade takes the power-management log from.
class PowerLogSource {
public:
    virtual ~PowerLogSource() = default;

    // The log's events in time order. Throws when the log cannot be read.
    virtual std::vector<PowerLogEntry> read() = 0;
};

} // namespace quillmere
