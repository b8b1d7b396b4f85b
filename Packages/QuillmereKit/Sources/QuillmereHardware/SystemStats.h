#pragma once

#include <nlohmann/json.hpp>

namespace quillmere {

// One sample of the machine's live figures.
struct SystemStats {
    // A fan's actual, minimum and maximum speed in revolutions per minute,
    // whole numbers.
    struct Fan {
        double rpm = 0;
        double min = 0;
        double max = 0;
        friend bool operator==(const Fan&, const Fan&) = default;
    };
};

void to_json(nlohmann::json& json, const SystemStats::Fan& fan);
void from_json(const nlohmann::json& json, SystemStats::Fan& fan);

} // namespace quillmere
