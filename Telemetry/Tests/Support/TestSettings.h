#pragma once

#include "QuillmereCore/Settings.h"
#include "QuillmereCore/SettingsStore.h"
#include "QuillmereCore/SharedContainer.h"

#include <QProcessEnvironment>

namespace quillmere::test {

// The settings file of container, English by default, signalling nothing.
inline SettingsStore settingsStore(const SharedContainer& container)
{
    return SettingsStore(container, QProcessEnvironment(), [] { return Settings(Language::english); }, [] {});
}

// Saves the default settings in language with usage sharing on or off.
inline void saveSettings(const SharedContainer& container, bool shareUsage, Language language = Language::english)
{
    Settings settings(language);
    settings.shareUsage = shareUsage;
    settingsStore(container).save(settings);
}

} // namespace quillmere::test
