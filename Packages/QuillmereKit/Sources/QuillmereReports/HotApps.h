#pragma once

#include <QString>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <vector>

namespace quillmere {

// The minutes of a span in which the chip ran at 70 °C or more, and the apps
// that were busy in them.
struct HotApps {
    struct App {
        QString app;
        std::int64_t minutes = 0; // busy samples in hot sweeps
        double cpu = 0; // mean of those samples, one decimal
        double gpu = 0;

        friend bool operator==(const App&, const App&) = default;
    };

    std::int64_t minutes = 0; // hot sweeps, one a minute
    std::vector<App> apps; // most minutes first

    friend bool operator==(const HotApps&, const HotApps&) = default;
};

void to_json(nlohmann::json& json, const HotApps::App& app);
void to_json(nlohmann::json& json, const HotApps& hotApps);

} // namespace quillmere
