#pragma once

#include "IconStyleSection.h"
#include "SettingBinding.h"
#include "SettingsPage.h"

#include <QVariantList>

#include <array>
#include <optional>

namespace quillmere {

// The Appearance tab: the windows' look, where the application shows itself
// (the tray, the taskbar or both), what the tray item shows, and the icon
// style. The two pairs of switches behind placement and tray look are offered
// as three-way choices, so no choice turns both of a pair off.
class AppearanceSettings : public SettingsPage {
    Q_OBJECT
    // "system", "light" or "dark".
    Q_PROPERTY(QString look READ look NOTIFY changed)
    Q_PROPERTY(QVariantList lookChoices READ lookChoices NOTIFY changed)
    // "menuBar", "dock" or "both".
    Q_PROPERTY(QString placement READ placementWord NOTIFY changed)
    Q_PROPERTY(QVariantList placementChoices READ placementChoices NOTIFY changed)
    // "icon", "percent" or "both".
    Q_PROPERTY(QString menuBarLook READ menuBarLookWord NOTIFY changed)
    Q_PROPERTY(QVariantList menuBarLookChoices READ menuBarLookChoices NOTIFY changed)
    // Off while the tray item is hidden.
    Q_PROPERTY(bool menuBarLookEnabled READ menuBarLookEnabled NOTIFY changed)
    Q_PROPERTY(IconStyleSection* iconStyles READ iconStyles CONSTANT)

public:
    enum class Placement { menuBar, dock, both };
    enum class MenuBarLook { icon, percent, both };
    static constexpr std::array allPlacements = {Placement::menuBar, Placement::dock, Placement::both};
    static constexpr std::array allMenuBarLooks = {MenuBarLook::icon, MenuBarLook::percent, MenuBarLook::both};

    explicit AppearanceSettings(AppModel& model, QObject* parent = nullptr);

    // Not in the taskbar: the tray only; in the taskbar without the tray: the
    // taskbar; else both.
    static Placement placement(const Settings& settings);
    // Sets both switches at once.
    static void setPlacement(Settings& settings, Placement placement);
    // Icon only, percentage only, or both; a record with both off (which no
    // write makes) reads as the icon.
    static MenuBarLook menuBarLook(const Settings& settings);
    static void setMenuBarLook(Settings& settings, MenuBarLook look);

    static QString rawWord(Placement placement);
    static QString rawWord(MenuBarLook look);

    QString look() const;
    QVariantList lookChoices() const;
    QString placementWord() const;
    QVariantList placementChoices() const;
    QString menuBarLookWord() const;
    QVariantList menuBarLookChoices() const;
    bool menuBarLookEnabled() const;
    IconStyleSection* iconStyles() const;

    // Each takes a choice's word; an unknown word changes nothing, nor does
    // a tray look while the tray item is hidden.
    Q_INVOKABLE void setLook(const QString& word);
    Q_INVOKABLE void setPlacement(const QString& word);
    Q_INVOKABLE void setMenuBarLook(const QString& word);

private:
    SettingBinding<AppAppearance> m_look;
    SettingBinding<Placement> m_placement;
    SettingBinding<MenuBarLook> m_menuBarLook;
    IconStyleSection* m_iconStyles;
};

} // namespace quillmere
