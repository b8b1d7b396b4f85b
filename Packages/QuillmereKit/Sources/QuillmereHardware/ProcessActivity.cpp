/*
 * Writes and reads a ProcessActivity as JSON under the keys "date" and "processes"; reading goes
 * through Coding::required for both keys.
 */
#include "QuillmereHardware/ProcessActivity.h"

#include "QuillmereCore/Coding.h"

#include <nlohmann/json.hpp>

namespace quillmere {

void to_json(nlohmann::json& j, const ProcessActivity& activity)
{
    j = nlohmann::json {{"date", activity.date}, {"processes", activity.processes}};
}

void from_json(const nlohmann::json& j, ProcessActivity& activity)
{
    activity.date = Coding::required<double>(j, "date");
    activity.processes = Coding::required<std::vector<ProcessSample>>(j, "processes");
}

} // namespace quillmere
