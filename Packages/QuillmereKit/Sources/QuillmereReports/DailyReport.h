#pragma once

#include "QuillmereReports/AwayPeriod.h"
#include "QuillmereReports/DaySummary.h"
#include "QuillmereReports/WakeMark.h"

#include <QString>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <vector>

namespace quillmere {

// One local day of the battery history: its readings, its awake stretches
// clipped to the day, the notable ones, the away periods that touch it, its
// dark wakes, the apps that drew most on battery, and its figures.
struct DailyReport {
    // One reading of the day.
    struct Level {
        std::int64_t ts = 0;
        QString at; // local ISO text
        std::int64_t charge = 0;
        QString mode; // display name
        bool darkWake = false;
        std::optional<std::int64_t> systemMw;
        std::optional<std::int64_t> thermal; // left out by the day report itself
        std::optional<double> batteryTemp;

        friend bool operator==(const Level&, const Level&) = default;
    };

    // One awake stretch, clipped to the day.
    struct Item {
        QString startedAt; // local ISO texts of the clipped ends
        QString endedAt;
        QString mode; // display name
        QString duration;
        std::int64_t durationSeconds = 0;
        std::int64_t change = 0; // percentage points gained (positive) or lost

        friend bool operator==(const Item&, const Item&) = default;
    };

    // One app's draw on battery over a window.
    struct AppSummary {
        QString app;
        double averageCpu = 0; // summed CPU per on-battery sweep, one decimal
        double peakCpu = 0;
        std::optional<double> averagePower; // energy per on-battery sweep that measured energy
        std::optional<double> energyShare;  // percent of all apps' on-battery energy
        std::int64_t samples = 0;
        std::int64_t sweeps = 0; // on-battery sweeps in the window, the same for every app

        friend bool operator==(const AppSummary&, const AppSummary&) = default;
    };

    std::int64_t version = 7;
    DaySummary summary;
    std::vector<Level> levels;
    std::vector<WakeMark> wakes;
    std::vector<Item> sessions;
    std::vector<Item> notableSessions; // at most eight, earliest first
    std::vector<AwayPeriod> away;      // whole, not clipped to the day
    std::vector<AppSummary> apps;

    friend bool operator==(const DailyReport&, const DailyReport&) = default;
};

void to_json(nlohmann::json& json, const DailyReport::Level& level);
void to_json(nlohmann::json& json, const DailyReport::Item& item);
void to_json(nlohmann::json& json, const DailyReport::AppSummary& app);
void to_json(nlohmann::json& json, const DailyReport& report);

} // namespace quillmere
