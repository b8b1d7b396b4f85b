#include "QuillmereHardware/SleepBlocker.h"

#include <limits>

namespace quillmere {
namespace {

QString textAt(const nlohmann::json& json, const char* key)
{
    return QString::fromStdString(json.at(key).get<std::string>());
}

} // namespace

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
    if (blocker.onBehalfOf)
        json["onBehalfOf"] = blocker.onBehalfOf->toStdString();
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
    read.process = textAt(json, "process");
    if (const auto found = json.find("onBehalfOf"); found != json.end() && !found->is_null())
        read.onBehalfOf = QString::fromStdString(found->get<std::string>());
    read.type = textAt(json, "type");
    read.name = textAt(json, "name");
    read.since = json.at("since").get<std::int64_t>();
    blocker = std::move(read);
}

} // namespace quillmere
