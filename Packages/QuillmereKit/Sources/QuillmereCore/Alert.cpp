/*
 * Converts Alert to and from JSON through the Coding helpers, as the conversion pair nlohmann's
 * json looks up.
 */
#include "QuillmereCore/Alert.h"

#include "QuillmereCore/Coding.h"

namespace quillmere {

void to_json(nlohmann::json& json, const Alert& alert)
{
    json = {{"title", Coding::text(alert.title)}, {"body", Coding::text(alert.body)}};
    // A missing key reads back as no brief.
    Coding::putIfPresent(json, "brief", alert.brief);
}

void from_json(const nlohmann::json& json, Alert& alert)
{
    // Rejects a non-object before any key is read.
    Coding::requireObject(json, "The alert");
    alert = Alert{
        .title = Coding::required<QString>(json, "title"),
        .body = Coding::required<QString>(json, "body"),
        .brief = Coding::optional<QString>(json, "brief"),
    };
}

} // namespace quillmere
