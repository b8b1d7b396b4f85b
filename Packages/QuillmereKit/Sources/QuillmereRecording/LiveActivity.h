#pragma once

#include "QuillmereHardware/Temperatures.h"
#include "QuillmereStorage/AppUsage.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <vector>

namespace quillmere {

// What the dashboard shows live: the latest process sample's leading apps and
// the temperatures when it came, as the agent writes it for the application.
struct LiveActivity {
    std::int64_t ts = 0; // the sample's time, whole seconds since 1970
    Temperatures temperatures;
    std::vector<AppUsage> apps; // the leading apps, highest energy first

    friend bool operator==(const LiveActivity&, const LiveActivity&) = default;
};

// Keys "ts", "temperatures" and "apps"; decoding needs all three and throws
// DecodingError otherwise.
void to_json(nlohmann::json& json, const LiveActivity& activity);
void from_json(const nlohmann::json& json, LiveActivity& activity);

} // namespace quillmere
