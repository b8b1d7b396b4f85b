/*
 * Writes one away period, a gap between awake sessions, as JSON with snake_case keys.
 */
#include "QuillmereReports/AwayPeriod.h"

#include "QuillmereCore/Coding.h"
#include "QuillmereReports/ReportJson.h"

namespace quillmere {

void to_json(nlohmann::json& json, const AwayPeriod& period)
{
    using Coding::putIfPresent;
    using Coding::text;
    // Both the raw timestamps and their local text forms are written, with causes as per-cause
    // dark-wake counts.
    json = {
        {"from_ts", period.fromTs},
        {"to_ts", period.toTs},
        {"from", text(period.from)},
        {"to", text(period.to)},
        {"seconds", period.seconds},
        {"duration", text(period.duration)},
        {"start_charge", period.startCharge},
        {"end_charge", period.endCharge},
        {"before_mode", text(period.beforeMode)},
        {"after_mode", text(period.afterMode)},
        {"unplugged", period.unplugged},
        {"dark_wakes", period.darkWakes},
        {"causes", ReportJson::counts(period.causes)},
    };
    // The optional figures come after the fixed keys; drain is only set when the period was
    // unplugged.
    putIfPresent(json, "drain", period.drain);
    putIfPresent(json, "drain_mah", period.drainMAh);
    putIfPresent(json, "top_cause", period.topCause);
    putIfPresent(json, "drain_per_hour", period.drainPerHour);
}

} // namespace quillmere
