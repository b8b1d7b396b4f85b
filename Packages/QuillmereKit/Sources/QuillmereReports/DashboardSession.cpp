/*
 * Codes one dashboard session to JSON; the dashboard document uses this overload for its session
 * and sessions keys. The required fields go in one object literal, and the five optional ones
 * follow it and appear only when set.
 */
#include "QuillmereReports/DashboardSession.h"

#include "QuillmereCore/Coding.h"

namespace quillmere {

void to_json(nlohmann::json& json, const DashboardSession& session)
{
    json = {
        {"start_ts", session.startTs},
        {"last_ts", session.lastTs},
        {"started_at", Coding::text(session.startedAt)},
        {"last_at", Coding::text(session.lastAt)},
        {"mode", Coding::text(session.mode)},
        {"dark_wake", session.darkWake},
        {"start_charge", session.startCharge},
        {"end_charge", session.endCharge},
        {"imported", session.imported},
        {"duration", Coding::text(session.duration)},
        {"change", session.change},
    };
    // An open session has no end yet, so its end_ts and ended_at keys are left out.
    Coding::putIfPresent(json, "id", session.id);
    Coding::putIfPresent(json, "end_ts", session.endTs);
    Coding::putIfPresent(json, "ended_at", session.endedAt);
    Coding::putIfPresent(json, "start_mah", session.startMah);
    Coding::putIfPresent(json, "end_mah", session.endMah);
}

} // namespace quillmere
