/*
 * Maps each settings tab to its word for QML, its label key and its symbol name; only the word
 * also maps back to a tab.
 */
#include "SettingsTab.h"

namespace quillmere {

QString rawWord(SettingsTab tab)
{
    switch (tab) {
    case SettingsTab::general: return QStringLiteral("general");
    case SettingsTab::appearance: return QStringLiteral("appearance");
    case SettingsTab::notifications: return QStringLiteral("notifications");
    case SettingsTab::recording: return QStringLiteral("recording");
    }
    // Reached only for a value outside the four cases.
    return {};
}

std::optional<SettingsTab> settingsTabFromWord(const QString& word)
{
    // A linear search over the four tabs; a word no tab spells exactly, such as "General" with a
    // capital, gives nullopt.
    for (const SettingsTab tab : allSettingsTabs) {
        if (rawWord(tab) == word)
            return tab;
    }
    return std::nullopt;
}

QString labelKey(SettingsTab tab)
{
    switch (tab) {
    case SettingsTab::general: return QStringLiteral("s.tab.general");
    case SettingsTab::appearance: return QStringLiteral("s.tab.appearance");
    // Unlike the other tabs, the notifications tab takes its label from the key "s.alerts", not an
    // "s.tab." key.
    case SettingsTab::notifications: return QStringLiteral("s.alerts");
    case SettingsTab::recording: return QStringLiteral("s.tab.recording");
    }
    return {};
}

QString symbolName(SettingsTab tab)
{
    switch (tab) {
    case SettingsTab::general: return QStringLiteral("gearshape");
    case SettingsTab::appearance: return QStringLiteral("paintbrush");
    case SettingsTab::notifications: return QStringLiteral("bell.badge");
    case SettingsTab::recording: return QStringLiteral("waveform.path.ecg");
    }
    return {};
}

} // namespace quillmere
