/*
 * Converts one app's share of a sweep to and from a four-key JSON object; decoding insists on an
 * object and requires every key.
 */
#include "QuillmereStorage/AppUsage.h"

#include "QuillmereCore/Coding.h"

namespace quillmere {

void to_json(nlohmann::json& json, const AppUsage& usage)
{
    json = {{"app", Coding::text(usage.app)}, {"cpu", usage.cpu}, {"energy", usage.energy}, {"gpu", usage.gpu}};
}

void from_json(const nlohmann::json& json, AppUsage& usage)
{
    Coding::requireObject(json, "The app usage");
    // The designated initializers follow the order in which AppUsage declares its fields.
    usage = AppUsage{
        .app = Coding::required<QString>(json, "app"),
        .cpu = Coding::required<double>(json, "cpu"),
        .energy = Coding::required<double>(json, "energy"),
        .gpu = Coding::required<double>(json, "gpu"),
    };
}

} // namespace quillmere
