/*
 * Codes the today-versus-yesterday comparison to JSON. The outer overload writes two sides, and
 * each side writes its apps through the App overload.
 */
#include "QuillmereReports/DayCompare.h"

#include "QuillmereCore/Coding.h"

namespace quillmere {

void to_json(nlohmann::json& json, const DayCompare::App& app)
{
    json = {{"app", Coding::text(app.app)}};
    Coding::putIfPresent(json, "share", app.share);
}

void to_json(nlohmann::json& json, const DayCompare::Side& side)
{
    // A side with under twenty minutes on battery has no rate, so its rate key is absent, and
    // likewise for watts when unset.
    json = {{"battery_seconds", side.batterySeconds}, {"used", side.used}, {"apps", side.apps}};
    Coding::putIfPresent(json, "rate", side.rate);
    Coding::putIfPresent(json, "watts", side.watts);
}

void to_json(nlohmann::json& json, const DayCompare& compare)
{
    json = {{"today", compare.today}, {"yesterday", compare.yesterday}, {"through", compare.through}};
}

} // namespace quillmere
