#pragma once

#include <QString>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <map>
#include <optional>

namespace quillmere {

// A gap between two awake sessions: the Mac slept, was shut down or was not
// recorded awake. Not clipped to the window that asked for it.
struct AwayPeriod {
    std::int64_t fromTs = 0; // the earlier session's latest reading
    std::int64_t toTs = 0;   // the later session's start, or the logged wake
    QString from;            // fromTs as local ISO text
    QString to;
    std::int64_t seconds = 0;
    QString duration;
    std::int64_t startCharge = 0; // percent
    std::int64_t endCharge = 0;
    QString beforeMode; // display names of the two sessions' modes
    QString afterMode;
    bool unplugged = false; // spent on battery
    std::optional<std::int64_t> drain; // percentage points, negative when the charge rose; only when unplugged
    std::optional<std::int64_t> drainMAh;
    std::int64_t darkWakes = 0;
    std::map<QString, std::int64_t> causes; // dark wakes per cause
    std::optional<QString> topCause;
    std::optional<double> drainPerHour; // two decimals

    friend bool operator==(const AwayPeriod&, const AwayPeriod&) = default;
};

void to_json(nlohmann::json& json, const AwayPeriod& period);

// Dark wakes in a range and how many had each cause.
struct WakeCount {
    std::int64_t count = 0;
    std::map<QString, std::int64_t> causes;
    friend bool operator==(const WakeCount&, const WakeCount&) = default;
};

} // namespace quillmere
