#pragma once

#include <QString>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>

namespace quillmere {

// What one app behind a login item or background agent cost over the last
// seven days. Its minutes stand for app sweeps, one a minute.
struct BackgroundUsage {
    QString app;
    std::optional<double> energyShare; // percent of the energy the sweeps measured, one decimal; none when they measured none
    double busyShare = 0; // percent of the sweeps that hold a sample of the app, one decimal
    std::int64_t awakeMinutes = 0; // sleep blockers held by or for it, overlaps once, whole minutes
    std::optional<std::int64_t> frontMinutes; // in front with the user active; none when no sweep knew the front app
    std::int64_t behindMinutes = 0; // running while another app, or nobody active, was in front
    std::optional<std::int64_t> watchedSince; // the first sweep that knew the front app

    friend bool operator==(const BackgroundUsage&, const BackgroundUsage&) = default;
};

void to_json(nlohmann::json& json, const BackgroundUsage& usage);

} // namespace quillmere
