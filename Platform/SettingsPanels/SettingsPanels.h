#pragma once

#include <QString>

#include <optional>

namespace quillmere {

// The panels of the desktop's own settings that the application opens.
enum class SettingsPanel { power, bluetooth, storage, startupApplications, notifications };

// Opens a panel of the desktop's own settings.
class SettingsPanels {
public:
    virtual ~SettingsPanels() = default;
    // True when the desktop's panel was started; false when this desktop has
    // no such panel or it could not be started (said in the log).
    virtual bool open(SettingsPanel panel) = 0;
};

// "power", "bluetooth", "storage", "startupApplications", "notifications".
QString rawWord(SettingsPanel panel);

} // namespace quillmere
