/*
 * Converts LiveActivity to and from a JSON object; decoding throws DecodingError on a non-object
 * or on a missing or ill-typed key.
 */
#include "QuillmereRecording/LiveActivity.h"

#include "QuillmereCore/Coding.h"

namespace quillmere {

void to_json(nlohmann::json& json, const LiveActivity& activity)
{
    json = {{"ts", activity.ts}, {"temperatures", activity.temperatures}, {"apps", activity.apps}};
}

void from_json(const nlohmann::json& json, LiveActivity& activity)
{
    Coding::requireObject(json, "The live activity");
    activity = LiveActivity{
        .ts = Coding::required<std::int64_t>(json, "ts"),
        .temperatures = Coding::required<Temperatures>(json, "temperatures"),
        .apps = {},
    };
    const auto apps = json.find("apps");
    // A missing "apps" key and a non-array one fail alike, and only after ts and temperatures have
    // decoded.
    if (apps == json.end() || !apps->is_array())
        throw DecodingError("\"apps\" is not a list");
    activity.apps = apps->get<std::vector<AppUsage>>();
}

} // namespace quillmere
