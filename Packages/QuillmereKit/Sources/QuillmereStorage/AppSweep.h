#pragma once

#include "QuillmereCore/PowerMode.h"
#include "QuillmereStorage/AppUsage.h"
#include "QuillmereStorage/MachineState.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace quillmere {

// One app sweep as the recorder hands it to the store: every app seen, however
// small. The store derives the sweep's totals from the apps.
struct AppSweep {
    std::int64_t ts = 0;
    PowerMode mode = PowerMode::onBattery;
    std::vector<AppUsage> apps {};
    std::optional<double> chipTemperature = std::nullopt; // °C
    MachineState machine {};

    friend bool operator==(const AppSweep&, const AppSweep&) = default;
};

// One stored app sweep as read back.
struct SweepRecord {
    std::int64_t ts = 0;
    PowerMode mode = PowerMode::onBattery;
    double totalCPU = 0; // all apps' CPU percent together
    std::optional<double> totalEnergy = std::nullopt; // all apps' energy figures together
    std::optional<double> chipTemperature = std::nullopt; // °C
    MachineState machine {};

    friend bool operator==(const SweepRecord&, const SweepRecord&) = default;
};

// One app's stored sample of one sweep, as read back.
struct AppSampleRecord {
    std::int64_t ts = 0;
    PowerMode mode = PowerMode::onBattery;
    AppUsage usage {}; // energy and GPU read 0 when the row holds none
    bool hasEnergy = false; // whether the row held an energy figure

    friend bool operator==(const AppSampleRecord&, const AppSampleRecord&) = default;
};

} // namespace quillmere
