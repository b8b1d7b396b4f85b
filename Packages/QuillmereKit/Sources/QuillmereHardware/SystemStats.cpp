#include "QuillmereHardware/SystemStats.h"

namespace quillmere {

void to_json(nlohmann::json& json, const SystemStats::Fan& fan)
{
    json = {{"rpm", fan.rpm}, {"min", fan.min}, {"max", fan.max}};
}

void from_json(const nlohmann::json& json, SystemStats::Fan& fan)
{
    json.at("rpm").get_to(fan.rpm);
    json.at("min").get_to(fan.min);
    json.at("max").get_to(fan.max);
}

} // namespace quillmere
