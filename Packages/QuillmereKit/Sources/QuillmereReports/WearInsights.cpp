/*
 * Encodes wear insights as one JSON object: the fixed fields first, then the shared wear counts
 * and peak, then the optional fields, each left out when absent.
 */
#include "QuillmereReports/WearInsights.h"

#include "QuillmereReports/WearTally.h"

namespace quillmere {

void to_json(nlohmann::json& json, const WearInsights& wear)
{
    using Coding::putIfPresent;
    json = {
        {"since", Coding::text(wear.since)},
        {"days", wear.days},
        {"battery_seconds", wear.batterySeconds},
        {"hot_apps", wear.hotApps},
        {"cycles", wear.cycles},
    };
    // Must follow the assignment above, which replaces the whole object.
    putWear(json, wear);
    putIfPresent(json, "thermal_since", wear.thermalSince);
    putIfPresent(json, "cycles_per_week", wear.cyclesPerWeek);
    putIfPresent(json, "capacity_change_mah", wear.capacityChangeMah);
    putIfPresent(json, "capacity_since", wear.capacitySince);
}

} // namespace quillmere
