#pragma once

#include <QString>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace quillmere {

// The app sweeps of a span whose chip ran hot, and the samples of the apps
// that were busy in them, as read: for a reader that keeps them and adds up
// a window that moves.
struct HotSamples {
    struct Sample {
        std::int64_t ts = 0;
        std::size_t app = 0; // index into apps
        double cpu = 0;
        double gpu = 0; // 0 for a sample without a GPU figure

        friend bool operator==(const Sample&, const Sample&) = default;
    };

    std::vector<std::int64_t> sweeps; // the hot sweeps' times, in time order
    std::vector<QString> apps; // each name once
    std::vector<Sample> samples; // in time order

    // Drops the sweeps and samples before from.
    void dropBefore(std::int64_t from);
    // Drops the sweeps and samples at or after to.
    void dropFrom(std::int64_t to);
    // Appends later samples, which may name other apps.
    void append(const HotSamples& later);

    friend bool operator==(const HotSamples&, const HotSamples&) = default;
};

// The hot sweeps of a span and what each busy app drew in them, added up.
struct HotActivity {
    struct App {
        QString app;
        std::int64_t samples = 0; // busy samples in hot sweeps
        // Sums over those samples, added in time order: a mean taken from
        // them comes out the same however the samples were read.
        double cpu = 0;
        double gpu = 0;

        friend bool operator==(const App&, const App&) = default;
    };

    std::int64_t sweeps = 0; // sweeps whose chip was hot
    std::vector<App> apps; // by name

    // The sweeps counted and each app's samples added up.
    static HotActivity of(const HotSamples& hot);

    friend bool operator==(const HotActivity&, const HotActivity&) = default;
};

} // namespace quillmere
