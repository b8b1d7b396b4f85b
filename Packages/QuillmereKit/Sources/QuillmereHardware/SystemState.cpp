/*
 * Encodes SystemState to a JSON object and decodes it back, writing and reading the dates through
 * IsoDate.
 */
#include "QuillmereHardware/SystemState.h"

#include "QuillmereHardware/IsoDate.h"

#include "QuillmereCore/Coding.h"

namespace quillmere {

void to_json(nlohmann::json& json, const SystemState& state)
{
    // The target is replaced by a fresh object, so only the keys written below end up in it.
    json = nlohmann::json::object();
    json["hasGraphics"] = state.hasGraphics;
    if (state.lastSleepOrBoot)
        json["lastSleepOrBoot"] = IsoDate::text(*state.lastSleepOrBoot);
    if (state.setupDate)
        json["setupDate"] = IsoDate::text(*state.setupDate);
}

void from_json(const nlohmann::json& json, SystemState& state)
{
    state.hasGraphics = Coding::required<bool>(json, "hasGraphics");
    state.lastSleepOrBoot = IsoDate::optional(json, "lastSleepOrBoot");
    state.setupDate = IsoDate::optional(json, "setupDate");
}

} // namespace quillmere
