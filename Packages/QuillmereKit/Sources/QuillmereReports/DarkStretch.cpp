/*
 * Writes a dark stretch as a JSON object, with its holders nested as an array through the Holder
 * overload.
 */
#include "QuillmereReports/DarkStretch.h"

#include "QuillmereCore/Coding.h"

namespace quillmere {

void to_json(nlohmann::json& json, const DarkStretch::Holder& holder)
{
    json = {{"name", Coding::text(holder.name)}, {"seconds", holder.seconds}};
}

void to_json(nlohmann::json& json, const DarkStretch& stretch)
{
    // The holders vector becomes a JSON array in the same order.
    json = {
        {"from_ts", stretch.fromTs},
        {"to_ts", stretch.toTs},
        {"seconds", stretch.seconds},
        {"holders", stretch.holders},
    };
    // The optional drain goes in after the fixed keys, through Coding::putIfPresent.
    Coding::putIfPresent(json, "drain", stretch.drain);
}

} // namespace quillmere
