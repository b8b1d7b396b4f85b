#include "QuillmereHardware/SleepBlocker.h"

#include "QuillmereHardware/HardwareJson.h"

#include <limits>

namespace quillmere {
void to_json(nlohmann::json& json, const SleepBlocker& blocker)
{
    json = nlohmann::json {
        {"id", blocker.id},
        {"pid", blocker.pid},
        {"process", blocker.process.toStdString()},
        {"type", blocker.type.toStdString()},
        {"name", blocker.name.toStdString()},
        {"since", blocker.since},
    };
    HardwareJson::putIfPresent(json, "onBehalfOf", blocker.onBehalfOf);
}

void from_json(const nlohmann::json& json, SleepBlocker& blocker)
{
    SleepBlocker read;
    read.id = json.at("id").get<std::int64_t>();
    const auto pid = json.at("pid").get<std::int64_t>();
    // A process identifier is 32 bits wide: a larger number is no pid, not one to wrap.
    if (pid < std::numeric_limits<std::int32_t>::min() || pid > std::numeric_limits<std::int32_t>::max())
        throw nlohmann::json::out_of_range::create(406, "pid beyond 32 bits", &json);
    read.pid = static_cast<std::int32_t>(pid);
    read.process = HardwareJson::required<QString>(json, "process");
    read.onBehalfOf = HardwareJson::optional<QString>(json, "onBehalfOf");
    read.type = HardwareJson::required<QString>(json, "type");
    read.name = HardwareJson::required<QString>(json, "name");
    read.since = json.at("since").get<std::int64_t>();
    blocker = std::move(read);
}

} // namespace quillmere
