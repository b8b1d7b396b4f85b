#pragma once

#include <QString>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>

namespace quillmere {

// One dark wake on a chart: when, and why as the power log gave it.
struct WakeMark {
    std::int64_t ts = 0;
    std::optional<QString> cause;

    friend bool operator==(const WakeMark&, const WakeMark&) = default;
};

// Always the two-element array [ts, cause], null standing in for no cause:
// the page reads marks by position.
void to_json(nlohmann::json& json, const WakeMark& mark);

} // namespace quillmere
