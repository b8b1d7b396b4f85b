/*
 * Converts a machine activity to and from JSON with the shared coding helpers, one key per field.
 */
#include "QuillmereHardware/MachineActivity.h"

#include "QuillmereCore/Coding.h"

namespace quillmere {

void to_json(nlohmann::json& json, const MachineActivity& activity)
{
    // Built as a JSON array even with no paths, so "dockApps" always appears, as [] when empty.
    nlohmann::json dockApps = nlohmann::json::array();
    for (const QString& path : activity.dockApps)
        dockApps.push_back(path.toStdString());
    // Assigning a new object resets json, so no keys from an earlier value survive.
    json = {{"dockApps", std::move(dockApps)}};
    Coding::putIfPresent(json, "memory", activity.memory);
    Coding::putIfPresent(json, "storage", activity.storage);
    Coding::putIfPresent(json, "appsOpen", activity.appsOpen);
    Coding::putIfPresent(json, "frontPath", activity.frontPath);
    Coding::putIfPresent(json, "idleSeconds", activity.idleSeconds);
}

void from_json(const nlohmann::json& json, MachineActivity& activity)
{
    activity.memory = Coding::optional<SystemStats::Memory>(json, "memory");
    activity.storage = Coding::optional<SystemStats::Storage>(json, "storage");
    activity.appsOpen = Coding::optional<std::int64_t>(json, "appsOpen");
    // The only key a document must carry; every other key may be missing and decodes as absent.
    activity.dockApps = Coding::required<QStringList>(json, "dockApps");
    activity.frontPath = Coding::optional<QString>(json, "frontPath");
    activity.idleSeconds = Coding::optional<std::int64_t>(json, "idleSeconds");
}

} // namespace quillmere
