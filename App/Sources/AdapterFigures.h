#pragma once

#include "QuillmereCore/CurrentReading.h"
#include "QuillmereHardware/BatteryReading.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace quillmere {

// What the popover's adapter tile shows: which adapter, on which port, and
// the power it delivers, splits and is rated for. Made from the agent's last
// reading or from the application's own live one.
struct AdapterFigures {
    QString name;
    std::optional<QString> port;
    std::optional<double> inputWatts;   // delivered now
    std::optional<double> inputVolts;
    std::optional<std::int64_t> ratedWatts;
    std::optional<double> macWatts;     // the computer's own draw
    std::optional<double> batteryWatts; // into the battery; negative while it gives power

    // None unless the reading was taken on the adapter and carries its record.
    // The user's nickname for the charger is not used: the tile names the
    // adapter as it names itself.
    static std::optional<AdapterFigures> fromSnapshot(const CurrentReading& reading);
    static std::optional<AdapterFigures> fromReading(const BatteryReading& reading);

    // The input current in mA, rounded half away from zero; absent without
    // both figures or without a positive voltage.
    std::optional<std::int64_t> milliamps() const;

    // These figures with the three watt figures moved halfway from the ones
    // shown before, so a figure glides to its new value over a few seconds. A
    // figure absent on either side takes the new value as it is.
    AdapterFigures eased(const std::optional<AdapterFigures>& previous) const;

    // Present numbers compare as numbers, so a figure that is not a number
    // equals nothing.
    friend bool operator==(const AdapterFigures&, const AdapterFigures&) = default;
};

} // namespace quillmere
