#pragma once

#include "QuillmereReports/DarkStretch.h"
#include "QuillmereReports/NightCause.h"

#include <QString>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

namespace quillmere {

// The last long sleep: what it cost, how that compares with this Mac's
// earlier nights, and why.
struct NightReport {
    enum class Verdict {
        unmeasured, // "unmeasured": not spent on battery, or no fair measure
        normal,     // "normal"
        high,       // "high"
        veryHigh,   // "very_high"
    };

    std::int64_t fromTs = 0;
    std::int64_t toTs = 0;
    std::int64_t seconds = 0;
    bool overnight = false; // covers an hour of some local 00:00–06:00
    std::int64_t startCharge = 0;
    std::int64_t endCharge = 0;
    std::optional<std::int64_t> drain; // only when spent on battery
    std::optional<double> drainPerHour;
    double usualPerHour = 0;
    bool usualIsTypical = false; // too few earlier nights: the typical value stands in
    Verdict verdict = Verdict::unmeasured;
    std::int64_t darkWakes = 0;
    std::map<QString, std::int64_t> wakeCauses;
    std::optional<double> usualWakesPerHour;
    std::optional<NightCause> cause;
    std::vector<DarkStretch> awakeInTheDark;

    friend bool operator==(const NightReport&, const NightReport&) = default;
};

QString rawWord(NightReport::Verdict verdict);

void to_json(nlohmann::json& json, const NightReport& night);

} // namespace quillmere
