/*
 * Writes a SleepOverview and its causes as JSON with snake_case keys. Nights and causes go through
 * their own to_json overloads, and the two optional per-hour rates go through
 * Coding::putIfPresent.
 */
#include "QuillmereReports/SleepOverview.h"

#include "QuillmereCore/Coding.h"

namespace quillmere {

void to_json(nlohmann::json& json, const SleepOverview::Cause& cause)
{
    json = {{"cause", Coding::text(cause.cause)}, {"count", cause.count}, {"share", cause.share}};
}

void to_json(nlohmann::json& json, const SleepOverview& overview)
{
    json = {
        {"nights", overview.nights},
        {"causes", overview.causes},
        {"wakes", overview.wakes},
        {"night_wakes", overview.nightWakes},
        {"night_hours", overview.nightHours},
        {"asleep_hours", overview.asleepHours},
        {"unplugged_hours", overview.unpluggedHours},
    };
    Coding::putIfPresent(json, "drain_per_hour", overview.drainPerHour);
    Coding::putIfPresent(json, "wakes_per_hour", overview.wakesPerHour);
}

} // namespace quillmere
