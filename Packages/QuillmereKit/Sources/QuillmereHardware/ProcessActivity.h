#pragma once

#include "QuillmereHardware/ProcessSample.h"

#include "QuillmereCore/SystemClock.h"

#include <nlohmann/json_fwd.hpp>

#include <functional>
#include <vector>

namespace quillmere {

// The wall clock as the process samplers read it: seconds since 1970. Taken as
// a parameter, so that tests can set the time.
using ActivityClock = std::function<double()>;

// One sample of all processes.
struct ProcessActivity {
    // When the list was built, in seconds since 1970.
    double date = 0;
    // The processes, highest energy impact first.
    std::vector<ProcessSample> processes;

    friend bool operator==(const ProcessActivity&, const ProcessActivity&) = default;
};

// The date is written as a number of seconds since 1970, which keeps its fraction.
void to_json(nlohmann::json& j, const ProcessActivity& activity);
void from_json(const nlohmann::json& j, ProcessActivity& activity);

} // namespace quillmere
