#include "QuillmereHardware/MachineActivity.h"

#include "QuillmereHardware/HardwareJson.h"

namespace quillmere {

void to_json(nlohmann::json& json, const MachineActivity& activity)
{
    nlohmann::json dockApps = nlohmann::json::array();
    for (const QString& path : activity.dockApps)
        dockApps.push_back(path.toStdString());
    json = {{"dockApps", std::move(dockApps)}};
    HardwareJson::putIfPresent(json, "memory", activity.memory);
    HardwareJson::putIfPresent(json, "storage", activity.storage);
    HardwareJson::putIfPresent(json, "appsOpen", activity.appsOpen);
    HardwareJson::putIfPresent(json, "frontPath", activity.frontPath);
    HardwareJson::putIfPresent(json, "idleSeconds", activity.idleSeconds);
}

void from_json(const nlohmann::json& json, MachineActivity& activity)
{
    activity.memory = HardwareJson::optional<SystemStats::Memory>(json, "memory");
    activity.storage = HardwareJson::optional<SystemStats::Storage>(json, "storage");
    activity.appsOpen = HardwareJson::optional<std::int64_t>(json, "appsOpen");
    activity.dockApps.clear();
    for (const auto& path : json.at("dockApps"))
        activity.dockApps << QString::fromStdString(path.get<std::string>());
    activity.frontPath = HardwareJson::optional<QString>(json, "frontPath");
    activity.idleSeconds = HardwareJson::optional<std::int64_t>(json, "idleSeconds");
}

} // namespace quillmere
