#pragma once

#include <QJsonObject>

namespace quillmere {

class AppModel;

// The settings as the page's settings panel works with them: a flat object
// with snake-case keys, and the way back into the settings record.
namespace PageSettings {

// "low_battery", "low_threshold", "health", "cycles", "language" ("en" or
// "ar"), "show_in_dock", "show_in_menu_bar", "high_draw", "high_draw_watts",
// "charger_names", "open_at_login" and "login_status" ("enabled" or
// "notRegistered").
QJsonObject dictionary(const AppModel& model);

// Applies any subset of the page's keys; unknown keys and values of another
// kind are ignored one by one. "open_at_login" goes to the login item first,
// then one update of the model takes the rest in the dictionary's order
// (thresholds clamped, turning the Dock or the menu-bar item off turns the
// other on), and "charger_name" {"signature", "name"} names one charger.
void apply(const QJsonObject& page, AppModel& model);

} // namespace PageSettings
} // namespace quillmere
