#pragma once

#include <QString>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <vector>

namespace quillmere {

// The recorded days added up into ISO weeks and calendar months, newest first.
struct PeriodReports {
    // One week or month of daily summaries; only the days that were recorded count.
    struct Period {
        QString key; // "yyyy-Www" for a week, "yyyy-MM" for a month
        QString firstDay;
        QString lastDay;
        std::int64_t recordedDays = 0;
        std::int64_t readings = 0;
        std::int64_t batterySeconds = 0;
        std::int64_t chargingSeconds = 0;
        std::int64_t idleSeconds = 0;
        std::int64_t awakeSeconds = 0;
        QString battery;
        QString charging;
        QString idle;
        QString awake;
        QString averageBattery; // battery time per recorded day
        std::int64_t observedDrain = 0;
        double sleepDrain = 0; // one decimal
        std::optional<double> sleepDrainPerHour; // from an hour away on battery on, two decimals
        std::int64_t darkWakes = 0;
        std::optional<std::int64_t> startHealth; // of the earliest and latest days with a health check
        std::optional<std::int64_t> endHealth;
        std::optional<std::int64_t> startCycles;
        std::optional<std::int64_t> endCycles;

        friend bool operator==(const Period&, const Period&) = default;
    };

    std::vector<Period> weeks;
    std::vector<Period> months;

    friend bool operator==(const PeriodReports&, const PeriodReports&) = default;
};

void to_json(nlohmann::json& json, const PeriodReports::Period& period);
void to_json(nlohmann::json& json, const PeriodReports& reports);

} // namespace quillmere
