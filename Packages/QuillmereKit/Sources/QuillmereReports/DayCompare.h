#pragma once

#include <QString>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <vector>

namespace quillmere {

// Today so far against the same number of seconds after yesterday's midnight.
struct DayCompare {
    // An app's share of one side's on-battery energy.
    struct App {
        QString app;
        std::optional<double> share; // percent; none when the app's samples carried no energy

        friend bool operator==(const App&, const App&) = default;
    };

    // One side: its time on battery while awake and what that cost.
    struct Side {
        std::int64_t batterySeconds = 0;
        std::int64_t used = 0; // percentage points
        std::optional<double> rate; // points per hour, from 20 minutes on battery on
        std::optional<double> watts;
        std::vector<App> apps; // at most five, the heaviest first

        friend bool operator==(const Side&, const Side&) = default;
    };

    Side today;
    Side yesterday;
    std::int64_t through = 0; // seconds from today's midnight to now

    friend bool operator==(const DayCompare&, const DayCompare&) = default;
};

void to_json(nlohmann::json& json, const DayCompare::App& app);
void to_json(nlohmann::json& json, const DayCompare::Side& side);
void to_json(nlohmann::json& json, const DayCompare& compare);

} // namespace quillmere
