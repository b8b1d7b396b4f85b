#pragma once

#include "QuillmereCore/WidgetSnapshot.h"

#include <optional>
#include <vector>

namespace quillmere {

// One entry of the widget's timeline: what it shows from `date` (seconds
// since 1970) on. Without a snapshot the widget invites the user to connect.
struct BatteryEntry {
    double date = 0;
    std::optional<WidgetSnapshot> snapshot;
    friend bool operator==(const BatteryEntry&, const BatteryEntry&) = default;
};

// The entries in date order, and when the provider wants to be asked again.
struct Timeline {
    std::vector<BatteryEntry> entries;
    double reloadAfter = 0;
    friend bool operator==(const Timeline&, const Timeline&) = default;
};

} // namespace quillmere
