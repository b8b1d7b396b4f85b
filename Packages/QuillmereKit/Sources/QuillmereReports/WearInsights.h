#pragma once

#include "QuillmereReports/HotApps.h"

#include <QString>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>

namespace quillmere {

// The wear of the last 30 days (or of the whole history when it is shorter),
// with the cycles and capacity that the health checks of that span saw go.
struct WearInsights {
    QString since; // the window's start, local ISO text
    double days = 0; // one decimal
    std::int64_t pluggedSeconds = 0;
    std::int64_t batterySeconds = 0;
    std::int64_t highChargeSeconds = 0;
    std::int64_t deepDischarges = 0;
    std::optional<std::int64_t> lowestOnBattery;
    std::optional<QString> thermalSince;
    std::int64_t thermalTrackedSeconds = 0;
    std::int64_t warmSeconds = 0;
    std::int64_t warmChargingSeconds = 0;
    std::int64_t heatLimitedSeconds = 0;
    std::int64_t batteryTrackedSeconds = 0;
    std::int64_t batteryWarmSeconds = 0;
    std::int64_t batteryWarmChargingSeconds = 0;
    std::int64_t batteryHotPluggedSeconds = 0;
    std::optional<double> batteryPeak; // °C, only when one was seen
    HotApps hotApps;
    std::int64_t cycles = 0; // between the window's first and last health check
    std::optional<double> cyclesPerWeek; // only for a window of three days or more
    std::optional<std::int64_t> capacityChangeMah; // between the first and last check with a capacity
    std::optional<QString> capacitySince; // exactly when capacityChangeMah is there

    friend bool operator==(const WearInsights&, const WearInsights&) = default;
};

void to_json(nlohmann::json& json, const WearInsights& wear);

} // namespace quillmere
