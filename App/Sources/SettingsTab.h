#pragma once

#include <QString>

#include <array>
#include <optional>

namespace quillmere {

// The tab the settings window shows.
enum class SettingsTab { general, appearance, notifications, recording };

// In the order the window lists them.
inline constexpr std::array allSettingsTabs = {SettingsTab::general, SettingsTab::appearance,
                                               SettingsTab::notifications, SettingsTab::recording};

// The case name: "general" …
QString rawWord(SettingsTab tab);
std::optional<SettingsTab> settingsTabFromWord(const QString& word);
// The key of the tab's label in the text table.
QString labelKey(SettingsTab tab);
// The name of the symbol beside the label.
QString symbolName(SettingsTab tab);

} // namespace quillmere
