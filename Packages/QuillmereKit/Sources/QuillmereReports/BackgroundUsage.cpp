/*
 * Writes one app's seven-day background cost as JSON.
 */
#include "QuillmereReports/BackgroundUsage.h"

#include "QuillmereCore/Coding.h"

namespace quillmere {

void to_json(nlohmann::json& json, const BackgroundUsage& usage)
{
    json = {
        {"app", Coding::text(usage.app)},
        {"busy_share", usage.busyShare},
        {"awake_minutes", usage.awakeMinutes},
        {"behind_minutes", usage.behindMinutes},
    };
    // Energy share, front minutes and watched-since are optional: none when sweeps measured no
    // energy or never knew the front app.
    Coding::putIfPresent(json, "energy_share", usage.energyShare);
    Coding::putIfPresent(json, "front_minutes", usage.frontMinutes);
    Coding::putIfPresent(json, "watched_since", usage.watchedSince);
}

} // namespace quillmere
