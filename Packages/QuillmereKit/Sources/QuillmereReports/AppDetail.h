#pragma once

#include <QHashFunctions>
#include <QString>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

namespace quillmere {

// One app's last seven local days, a row a day.
struct AppDetail {
    struct Day {
        QString date; // "yyyy-MM-dd"
        std::int64_t sweeps = 0; // app sweeps stored that day
        std::optional<double> impact; // energy per sweep that measured energy, one decimal; none without such sweeps
        double cpu = 0; // CPU per sweep of the day, one decimal
        std::int64_t active = 0; // percent of the day's sweeps that hold a sample of the app

        friend bool operator==(const Day&, const Day&) = default;
    };

    std::vector<Day> days; // seven, oldest first, today last

    friend bool operator==(const AppDetail&, const AppDetail&) = default;
};

// One local day's app sweeps and samples, folded per app: what the rows of
// any app's day are made from.
struct AppDayUsage {
    struct Seen {
        std::int64_t samples = 0;
        double cpu = 0;    // summed in the samples' order
        double energy = 0; // of the samples that measured it, likewise
    };
    std::int64_t sweeps = 0;
    std::int64_t sweepsWithEnergy = 0;
    std::unordered_map<QString, Seen> apps;
};

void to_json(nlohmann::json& json, const AppDetail::Day& day);
void to_json(nlohmann::json& json, const AppDetail& detail);

} // namespace quillmere
