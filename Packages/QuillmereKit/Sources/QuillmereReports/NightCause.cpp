/*
 * Writes a night's likely cause as one JSON object: the kind as its raw word always, and name,
 * count and action only where they hold a value.
 */
#include "QuillmereReports/NightCause.h"

#include "QuillmereCore/Coding.h"

namespace quillmere {

QString rawWord(NightCause::Kind kind)
{
    switch (kind) {
    case NightCause::Kind::wakeSource: return QStringLiteral("wake_source");
    case NightCause::Kind::wakeRequester: return QStringLiteral("wake_requester");
    case NightCause::Kind::unclear: return QStringLiteral("unclear");
    }
    return {};
}

void to_json(nlohmann::json& json, const NightCause& cause)
{
    using Coding::putIfPresent;
    using Coding::text;
    // Assigning replaces whatever json held, so the optional keys start from an object holding
    // kind alone.
    json = {{"kind", text(rawWord(cause.kind))}};
    putIfPresent(json, "name", cause.name);
    putIfPresent(json, "count", cause.count);
    putIfPresent(json, "action", cause.action);
}

} // namespace quillmere
