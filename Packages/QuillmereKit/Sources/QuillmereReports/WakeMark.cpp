/*
 * Writes a wake mark as the positional pair [ts, cause], with null for a missing cause.
 */
#include "QuillmereReports/WakeMark.h"

#include "QuillmereCore/Coding.h"

namespace quillmere {

void to_json(nlohmann::json& json, const WakeMark& mark)
{
    json = nlohmann::json::array({mark.ts, Coding::orNull<nlohmann::json>(mark.cause)});
}

} // namespace quillmere
