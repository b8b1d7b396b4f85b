/*
 * Codes a hot-span tally to JSON; the outer overload writes apps as an array, each element through
 * the App overload.
 */
#include "QuillmereReports/HotApps.h"

#include "QuillmereCore/Coding.h"

namespace quillmere {

void to_json(nlohmann::json& json, const HotApps::App& app)
{
    json = {{"app", Coding::text(app.app)}, {"minutes", app.minutes}, {"cpu", app.cpu}, {"gpu", app.gpu}};
}

void to_json(nlohmann::json& json, const HotApps& hotApps)
{
    json = {{"minutes", hotApps.minutes}, {"apps", hotApps.apps}};
}

} // namespace quillmere
