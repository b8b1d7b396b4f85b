/*
 * Writes the recent-activity points and the per-slot app buckets as JSON, each point keeping ts,
 * cpu and gpu always and its other readings only when present.
 */
#include "QuillmereReports/NowActivity.h"

#include "QuillmereCore/Coding.h"

namespace quillmere {

using Coding::putIfPresent;

void to_json(nlohmann::json& json, const ActivityPoint& point)
{
    json = {{"ts", point.ts}, {"cpu", point.cpu}, {"gpu", point.gpu}};
    putIfPresent(json, "energy", point.energy);
    putIfPresent(json, "chip", point.chip);
    putIfPresent(json, "mem", point.mem);
    putIfPresent(json, "mem_comp", point.memComp);
    putIfPresent(json, "mem_p", point.memP);
    putIfPresent(json, "swap", point.swap);
    putIfPresent(json, "apps_open", point.appsOpen);
    putIfPresent(json, "front", point.front);
}

void to_json(nlohmann::json& json, const ActivityBucket::App& app)
{
    json = {{"app", Coding::text(app.app)}, {"cpu", app.cpu}, {"gpu", app.gpu}, {"peak", app.peak}};
    putIfPresent(json, "energy", app.energy);
}

void to_json(nlohmann::json& json, const ActivityBucket& bucket)
{
    // The apps vector becomes a JSON array through the App overload above, keeping its
    // heaviest-first order.
    json = {{"ts", bucket.ts}, {"apps", bucket.apps}};
}

} // namespace quillmere
