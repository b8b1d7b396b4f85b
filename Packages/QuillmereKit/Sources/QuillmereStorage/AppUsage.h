#pragma once

#include <QString>

#include <nlohmann/json.hpp>

namespace quillmere {

// One app's share of one app sweep.
struct AppUsage {
    QString app;
    double cpu = 0; // percent; a fully busy core counts 100
    double energy = 0; // the process sampler's energy figure
    double gpu = 0;

    friend bool operator==(const AppUsage&, const AppUsage&) = default;
};

// An object with exactly the keys "app", "cpu", "energy" and "gpu". Decoding
// needs all four (a text and three numbers) and throws DecodingError otherwise.
void to_json(nlohmann::json& json, const AppUsage& usage);
void from_json(const nlohmann::json& json, AppUsage& usage);

} // namespace quillmere
