#include "QuillmereHardware/ProcessActivity.h"

#include <nlohmann/json.hpp>

#include <chrono>

namespace quillmere {

double systemClockSeconds()
{
    const auto sinceEpoch = std::chrono::system_clock::now().time_since_epoch();
    return std::chrono::duration<double>(sinceEpoch).count();
}

void to_json(nlohmann::json& j, const ProcessActivity& activity)
{
    j = nlohmann::json {{"date", activity.date}, {"processes", activity.processes}};
}

void from_json(const nlohmann::json& j, ProcessActivity& activity)
{
    activity.date = j.at("date").get<double>();
    activity.processes = j.at("processes").get<std::vector<ProcessSample>>();
}

} // namespace quillmere
