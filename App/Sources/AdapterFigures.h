#pragma once

#include "QuillmereHardware/BatteryReading.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace quillmere {

// What the popover's adapter tile shows of the connected adapter.
struct AdapterFigures {
    QString name;
    std::optional<QString> port;
    std::optional<double> inputWatts;
    std::optional<double> inputVolts;
    std::optional<std::int64_t> ratedWatts;
    std::optional<double> macWatts;
    std::optional<double> batteryWatts; // negative while the battery gives power

    // From a live reading: none unless it is plugged in and carries its power source.
    static std::optional<AdapterFigures> fromReading(const BatteryReading& reading);

    // These figures with the three watt figures moved halfway from the ones
    // shown before, each where both are present; unchanged without previous
    // figures. So the tile glides towards a new reading instead of jumping.
    AdapterFigures eased(const std::optional<AdapterFigures>& previous) const;

    friend bool operator==(const AdapterFigures&, const AdapterFigures&) = default;
};

} // namespace quillmere
