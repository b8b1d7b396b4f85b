#pragma once

namespace quillmere {

// The tab the settings window shows.
enum class SettingsTab { general, appearance, notifications, recording };

} // namespace quillmere
