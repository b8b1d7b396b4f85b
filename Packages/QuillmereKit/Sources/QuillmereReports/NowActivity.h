#pragma once

#include <QString>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <vector>

namespace quillmere {

// The machine at one app sweep.
struct ActivityPoint {
    std::int64_t ts = 0;
    double cpu = 0; // all apps together, one decimal
    double gpu = 0; // the GPU of the samples stored at exactly this time, one decimal
    std::optional<double> energy; // as stored
    std::optional<double> chip;   // °C, as stored
    std::optional<double> mem;    // percent of physical memory
    std::optional<double> memComp;
    std::optional<std::int64_t> memP; // pressure level: 1 normal, 2 warning, 4 critical
    std::optional<std::int64_t> swap; // MB
    std::optional<std::int64_t> appsOpen;
    std::optional<QString> front; // only while someone was at the Mac

    friend bool operator==(const ActivityPoint&, const ActivityPoint&) = default;
};

// The heaviest apps of one 10-minute slot.
struct ActivityBucket {
    struct App {
        QString app;
        double cpu = 0; // sums over the slot's samples, one decimal
        double gpu = 0;
        std::optional<double> energy; // over the samples that carry energy; none when none does
        double peak = 0; // the largest single sample: its energy where it has one, else its CPU

        friend bool operator==(const App&, const App&) = default;
    };

    std::int64_t ts = 0; // the slot's start, a multiple of 600 s since 1970
    std::vector<App> apps; // at most ten, heaviest first

    friend bool operator==(const ActivityBucket&, const ActivityBucket&) = default;
};

// The recent-activity series: a point per sweep, a bucket per slot, both in time order.
struct NowActivity {
    std::vector<ActivityPoint> points;
    std::vector<ActivityBucket> buckets;

    friend bool operator==(const NowActivity&, const NowActivity&) = default;
};

void to_json(nlohmann::json& json, const ActivityPoint& point);
void to_json(nlohmann::json& json, const ActivityBucket::App& app);
void to_json(nlohmann::json& json, const ActivityBucket& bucket);

} // namespace quillmere
