/*
 * Codes one stored health check to JSON for the health table; at, health and condition are always
 * written.
 */
#include "QuillmereReports/HealthRow.h"

#include "QuillmereCore/Coding.h"

namespace quillmere {

void to_json(nlohmann::json& json, const HealthRow& row)
{
    using Coding::putIfPresent;
    json = {
        {"at", Coding::text(row.at)},
        {"health", row.health},
        {"condition", Coding::text(row.condition)},
    };
    // Each capacity figure is present or absent on its own.
    putIfPresent(json, "cycles", row.cycles);
    putIfPresent(json, "full_mah", row.fullMah);
    putIfPresent(json, "nominal_mah", row.nominalMah);
    putIfPresent(json, "design_mah", row.designMah);
    putIfPresent(json, "capacity_percent", row.capacityPercent);
}

} // namespace quillmere
