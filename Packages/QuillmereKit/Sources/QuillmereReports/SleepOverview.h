#pragma once

#include "QuillmereReports/AwayPeriod.h"

#include <QString>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <vector>

namespace quillmere {

// How the Mac slept over the last seven days (or the whole history when it
// is shorter), and its sleeps of half an hour or more of the last fourteen.
// "The window's sleeps" are those sleeps that ended inside the seven days.
struct SleepOverview {
    struct Cause {
        QString cause; // as the dark-wake count words it
        std::int64_t count = 0;
        double share = 0; // percent of the window's dark wakes, one decimal

        friend bool operator==(const Cause&, const Cause&) = default;
    };

    std::vector<AwayPeriod> nights; // newest first
    std::vector<Cause> causes; // most frequent first, equal counts by word
    std::int64_t wakes = 0; // dark wakes within the window
    std::int64_t nightWakes = 0; // of them, inside the window's sleeps
    double nightHours = 0; // the window's sleeps, only their part inside the window
    double asleepHours = 0; // the window's sleeps whole
    double unpluggedHours = 0; // the window's sleeps on battery whole
    std::optional<double> drainPerHour; // two decimals; only from an hour asleep on battery
    std::optional<double> wakesPerHour; // one decimal; only from an hour of sleep inside the window

    friend bool operator==(const SleepOverview&, const SleepOverview&) = default;
};

void to_json(nlohmann::json& json, const SleepOverview::Cause& cause);
void to_json(nlohmann::json& json, const SleepOverview& overview);

} // namespace quillmere
