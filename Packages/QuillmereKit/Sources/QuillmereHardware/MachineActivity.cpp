#include "QuillmereHardware/MachineActivity.h"

#include "QuillmereHardware/OptionalJSON.h"

namespace quillmere {

void to_json(nlohmann::json& json, const MachineActivity& activity)
{
    nlohmann::json dockApps = nlohmann::json::array();
    for (const QString& path : activity.dockApps)
        dockApps.push_back(path.toStdString());
    json = {{"dockApps", std::move(dockApps)}};
    OptionalJSON::put(json, "memory", activity.memory);
    OptionalJSON::put(json, "storage", activity.storage);
    OptionalJSON::put(json, "appsOpen", activity.appsOpen);
    if (activity.frontPath)
        json["frontPath"] = activity.frontPath->toStdString();
    OptionalJSON::put(json, "idleSeconds", activity.idleSeconds);
}

void from_json(const nlohmann::json& json, MachineActivity& activity)
{
    activity.memory = OptionalJSON::get<SystemStats::Memory>(json, "memory");
    activity.storage = OptionalJSON::get<SystemStats::Storage>(json, "storage");
    activity.appsOpen = OptionalJSON::get<std::int64_t>(json, "appsOpen");
    activity.dockApps.clear();
    for (const auto& path : json.at("dockApps"))
        activity.dockApps << QString::fromStdString(path.get<std::string>());
    const auto frontPath = OptionalJSON::get<std::string>(json, "frontPath");
    activity.frontPath = frontPath ? std::optional(QString::fromStdString(*frontPath)) : std::nullopt;
    activity.idleSeconds = OptionalJSON::get<std::int64_t>(json, "idleSeconds");
}

} // namespace quillmere
