/*
 * Converts between the settings record and the page's flat JSON object. dictionary() reads the
 * model's settings and login state into snake-case keys. apply() writes back only the keys that
 * are present with a value of the right JSON type. The login item is set outside the settings
 * record, and every other key goes through a single model.update call.
 */
#include "PageSettings.h"

#include "AppModel.h"
#include "PageArguments.h"

namespace quillmere::PageSettings {

QJsonObject dictionary(const AppModel& model)
{
    const Settings& settings = model.settings();
    // Charger names become a nested object keyed by signature, so the page gets a map rather than
    // a list.
    QJsonObject chargers;
    for (const auto& [signature, name] : settings.chargerNames())
        chargers.insert(signature, name);
    // Read once, so that open_at_login and login_status always agree within one dictionary.
    const bool opensAtLogin = model.opensAtLogin();
    return QJsonObject {
        {QStringLiteral("low_battery"), settings.lowBatteryAlert},
        {QStringLiteral("low_threshold"), settings.lowBatteryThreshold()},
        {QStringLiteral("health"), settings.healthAlerts},
        {QStringLiteral("cycles"), settings.cycleAlerts},
        {QStringLiteral("language"), settings.language == Language::english ? QStringLiteral("en") : QStringLiteral("ar")},
        {QStringLiteral("show_in_dock"), settings.showInDock()},
        {QStringLiteral("show_in_menu_bar"), settings.showInMenuBar()},
        {QStringLiteral("high_draw"), settings.highDrawAlert},
        {QStringLiteral("high_draw_watts"), settings.highDrawWatts()},
        {QStringLiteral("charger_names"), chargers},
        {QStringLiteral("open_at_login"), opensAtLogin},
        // An autostart entry never waits for the user's approval.
        {QStringLiteral("login_status"), opensAtLogin ? QStringLiteral("enabled") : QStringLiteral("notRegistered")},
    };
}

void apply(const QJsonObject& page, AppModel& model)
{
    using namespace PageArguments;
    if (const auto openAtLogin = boolean(page.value(QStringLiteral("open_at_login"))))
        model.setOpensAtLogin(*openAtLogin);

    // Every record key below is applied inside this one update callback; keys missing from the
    // page leave their fields as they are.
    model.update([&page](Settings& settings) {
        if (const auto on = boolean(page.value(QStringLiteral("low_battery"))))
            settings.lowBatteryAlert = *on;
        // integer() rejects fractions and values outside int, so 20.5 or 1e12 leave the threshold
        // unchanged, while a whole number out of range reaches the setter, which clamps it.
        if (const auto percent = integer(page.value(QStringLiteral("low_threshold"))))
            settings.setLowBatteryThreshold(*percent);
        if (const auto on = boolean(page.value(QStringLiteral("health"))))
            settings.healthAlerts = *on;
        if (const auto on = boolean(page.value(QStringLiteral("cycles"))))
            settings.cycleAlerts = *on;
        if (const auto code = text(page.value(QStringLiteral("language")))) {
            // Only "ar" and "en" are recognised; any other string, such as "fr", leaves the
            // language as it was.
            if (*code == QLatin1String("ar"))
                settings.language = Language::arabic;
            else if (*code == QLatin1String("en"))
                settings.language = Language::english;
        }
        if (const auto on = boolean(page.value(QStringLiteral("show_in_dock"))))
            settings.setShowInDock(*on);
        if (const auto on = boolean(page.value(QStringLiteral("show_in_menu_bar"))))
            settings.setShowInMenuBar(*on);
        if (const auto on = boolean(page.value(QStringLiteral("high_draw"))))
            settings.highDrawAlert = *on;
        if (const auto watts = integer(page.value(QStringLiteral("high_draw_watts"))))
            settings.setHighDrawWatts(*watts);
        const QJsonValue charger = page.value(QStringLiteral("charger_name"));
        if (charger.isObject()) {
            const QJsonObject named = charger.toObject();
            // A charger entry needs a string signature; a missing or non-string name is passed as
            // an empty QString.
            if (const auto signature = text(named.value(QStringLiteral("signature"))))
                settings.nameCharger(*signature, text(named.value(QStringLiteral("name"))).value_or(QString()));
        }
    });
}

} // namespace quillmere::PageSettings
