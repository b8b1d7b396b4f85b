#pragma once

#include "QuillmereReports/HotApps.h"

#include <QString>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>

namespace quillmere {

// One drop of the health percentage between two neighbouring health checks,
// with what the battery went through while it held the level it lost: the
// level runs from the first of the unbroken checks at that health (its start)
// to the check that showed the drop.
struct HealthChange {
    // How the health compares with what its cycle count leads one to expect.
    enum class Pace {
        faster, // "faster": more than four points below the expected health
        normal, // "normal"
    };

    QString at; // the check that showed the drop
    std::int64_t from = 0; // health of the check before it
    std::int64_t to = 0;
    // The cycle figures and the verdict drawn from them need the battery to
    // count its cycles: without a count at both ends they are absent.
    std::optional<std::int64_t> cycles;
    QString since; // the level's start
    double days = 0; // the level's length, one decimal
    std::optional<std::int64_t> periodCycles; // cycles spent at the level
    std::optional<std::int64_t> mahFrom; // nominal capacity of the check before the drop
    std::optional<std::int64_t> mahTo;
    std::optional<double> expected; // health expected at this cycle count, one decimal
    std::optional<Pace> pace;
    std::optional<QString> trackedFrom; // from when readings were measured; none without any
    std::int64_t trackedSeconds = 0;
    std::int64_t highChargeSeconds = 0;
    std::int64_t pluggedSeconds = 0;
    std::int64_t deepDischarges = 0;
    std::optional<std::int64_t> lowestOnBattery;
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

    friend bool operator==(const HealthChange&, const HealthChange&) = default;
};

QString rawWord(HealthChange::Pace pace);

void to_json(nlohmann::json& json, const HealthChange& change);

} // namespace quillmere
