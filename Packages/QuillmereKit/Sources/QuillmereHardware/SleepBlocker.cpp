/*
 * Converts a SleepBlocker to and from a JSON object through nlohmann's to_json and from_json
 * hooks, with texts as UTF-8 std::string.
 */
#include "QuillmereHardware/SleepBlocker.h"

#include "QuillmereCore/Coding.h"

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
    Coding::putIfPresent(json, "onBehalfOf", blocker.onBehalfOf);
}

void from_json(const nlohmann::json& json, SleepBlocker& blocker)
{
    // Every field is read into a local first, so when a required key throws, the caller's blocker
    // is left as it was.
    SleepBlocker read;
    read.id = Coding::required<std::int64_t>(json, "id");
    // A process identifier is 32 bits wide: a larger number is no pid, not one to wrap.
    read.pid = Coding::required<std::int32_t>(json, "pid");
    read.process = Coding::required<QString>(json, "process");
    read.onBehalfOf = Coding::optional<QString>(json, "onBehalfOf");
    read.type = Coding::required<QString>(json, "type");
    read.name = Coding::required<QString>(json, "name");
    read.since = Coding::required<std::int64_t>(json, "since");
    blocker = std::move(read);
}

} // namespace quillmere
