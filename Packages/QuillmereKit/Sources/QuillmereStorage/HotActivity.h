#pragma once

#include <QString>

#include <cstdint>
#include <vector>

namespace quillmere {

// The app sweeps of a span whose chip ran hot, and what the apps that were
// busy in them drew, added up per app.
struct HotActivity {
    struct App {
        QString app;
        std::int64_t samples = 0; // busy samples in hot sweeps
        // Sums over those samples, added in time order: a mean taken from
        // them comes out the same however the samples are read. A sample
        // without a GPU figure adds 0.
        double cpu = 0;
        double gpu = 0;

        friend bool operator==(const App&, const App&) = default;
    };

    std::int64_t sweeps = 0; // sweeps whose chip was hot
    std::vector<App> apps; // by name

    friend bool operator==(const HotActivity&, const HotActivity&) = default;
};

} // namespace quillmere
