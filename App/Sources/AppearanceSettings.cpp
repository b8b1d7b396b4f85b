/*
 * Maps the Appearance tab's words onto the settings. Each SettingBinding pairs a getter and a
 * setter over Settings and is built against the model in the constructor. Placement and tray look
 * fold two boolean switches into a three-way enum through placement and setPlacement, and through
 * menuBarLook and setMenuBarLook. rawWord turns each enum into the word QML shows and sends back,
 * and appearanceChoiceFromWord turns a word back by scanning every value. The setters that take
 * words ignore unknown words, and setMenuBarLook is refused while the tray item is hidden. Choice
 * labels are looked up by key through text().
 */
#include "AppearanceSettings.h"

#include "AppModel.h"

namespace quillmere {
namespace {

QStringList appearanceSettingsKeys()
{
    return {QStringLiteral("s.look"),      QStringLiteral("s.look.note"),     QStringLiteral("s.app"),
            QStringLiteral("s.placement"), QStringLiteral("s.menubar.shows"), QStringLiteral("s.reach")};
}

// The choice whose word this is, among all of them.
template <typename Choice, std::size_t count>
std::optional<Choice> appearanceChoiceFromWord(const std::array<Choice, count>& all, const QString& word)
{
    // The first choice whose word matches wins. An unknown or empty word gives nullopt, which the
    // callers treat as no change.
    for (const Choice choice : all) {
        if (AppearanceSettings::rawWord(choice) == word)
            return choice;
    }
    return std::nullopt;
}

} // namespace

// Placement and tray look bind through the static converters, so the stored form stays two
// booleans each while the page sees one enum.
AppearanceSettings::AppearanceSettings(AppModel& model, QObject* parent)
    : SettingsPage(model, appearanceSettingsKeys(), parent)
    , m_look(setting<AppAppearance>(
          model, [](const Settings& s) { return s.appearance; },
          [](Settings& s, AppAppearance look) { s.appearance = look; }))
    , m_placement(setting<Placement>(
          model, [](const Settings& s) { return placement(s); },
          [](Settings& s, Placement p) { setPlacement(s, p); }))
    , m_menuBarLook(setting<MenuBarLook>(
          model, [](const Settings& s) { return menuBarLook(s); },
          [](Settings& s, MenuBarLook look) { setMenuBarLook(s, look); }))
    , m_iconStyles(new IconStyleSection(model, this))
{
}

AppearanceSettings::Placement AppearanceSettings::placement(const Settings& settings)
{
    // With the taskbar off the result is menuBar whatever the tray switch says, even when both
    // switches are off. Taskbar on and tray off gives dock; both on gives both.
    if (!settings.showInDock())
        return Placement::menuBar;
    return settings.showInMenuBar() ? Placement::both : Placement::dock;
}

void AppearanceSettings::setPlacement(Settings& settings, Placement placement)
{
    // The switch that stays on is set first, so the pair is never both off
    // on the way.
    switch (placement) {
    case Placement::menuBar:
        settings.setShowInMenuBar(true);
        settings.setShowInDock(false);
        return;
    case Placement::dock:
        settings.setShowInDock(true);
        settings.setShowInMenuBar(false);
        return;
    case Placement::both:
        settings.setShowInDock(true);
        settings.setShowInMenuBar(true);
        return;
    }
}

AppearanceSettings::MenuBarLook AppearanceSettings::menuBarLook(const Settings& settings)
{
    // Examples: battery on and percent off gives icon; battery off and percent on gives percent;
    // both off falls through to icon.
    if (settings.menuBarBattery() && settings.menuBarPercent())
        return MenuBarLook::both;
    return !settings.menuBarBattery() && settings.menuBarPercent() ? MenuBarLook::percent : MenuBarLook::icon;
}

void AppearanceSettings::setMenuBarLook(Settings& settings, MenuBarLook look)
{
    switch (look) {
    case MenuBarLook::icon:
        settings.setMenuBarBattery(true);
        settings.setMenuBarPercent(false);
        return;
    // As in setPlacement, the switch that stays on is set before the other is turned off.
    case MenuBarLook::percent:
        settings.setMenuBarPercent(true);
        settings.setMenuBarBattery(false);
        return;
    case MenuBarLook::both:
        settings.setMenuBarBattery(true);
        settings.setMenuBarPercent(true);
        return;
    }
}

QString AppearanceSettings::rawWord(Placement placement)
{
    switch (placement) {
    case Placement::menuBar: return QStringLiteral("menuBar");
    case Placement::dock: return QStringLiteral("dock");
    case Placement::both: return QStringLiteral("both");
    }
    // Reached only for a value outside the enum. The empty word matches no choice.
    return {};
}

QString AppearanceSettings::rawWord(MenuBarLook look)
{
    switch (look) {
    case MenuBarLook::icon: return QStringLiteral("icon");
    case MenuBarLook::percent: return QStringLiteral("percent");
    case MenuBarLook::both: return QStringLiteral("both");
    }
    return {};
}

QString AppearanceSettings::look() const
{
    // Qualified because the member rawWord overloads would otherwise hide the namespace-level one
    // for AppAppearance.
    return quillmere::rawWord(m_look.get());
}

QVariantList AppearanceSettings::lookChoices() const
{
    const Strings strings = text();
    // Each entry pairs the raw word QML sends back with its label.
    return choices({{quillmere::rawWord(AppAppearance::system), strings(QStringLiteral("s.look.system"))},
                    {quillmere::rawWord(AppAppearance::light), strings(QStringLiteral("s.look.light"))},
                    {quillmere::rawWord(AppAppearance::dark), strings(QStringLiteral("s.look.dark"))}});
}

QString AppearanceSettings::placementWord() const
{
    return rawWord(m_placement.get());
}

QVariantList AppearanceSettings::placementChoices() const
{
    const Strings strings = text();
    // "Dock" is a name, the same in both languages.
    return choices({{rawWord(Placement::menuBar), strings(QStringLiteral("s.placement.menubar"))},
                    {rawWord(Placement::dock), QStringLiteral("Dock")},
                    {rawWord(Placement::both), strings(QStringLiteral("s.both"))}});
}

QString AppearanceSettings::menuBarLookWord() const
{
    return rawWord(m_menuBarLook.get());
}

QVariantList AppearanceSettings::menuBarLookChoices() const
{
    const Strings strings = text();
    return choices({{rawWord(MenuBarLook::icon), strings(QStringLiteral("s.menubar.icon"))},
                    {rawWord(MenuBarLook::percent), strings(QStringLiteral("s.menubar.percent"))},
                    {rawWord(MenuBarLook::both), strings(QStringLiteral("s.both"))}});
}

bool AppearanceSettings::menuBarLookEnabled() const
{
    // Reads the live settings, so the tray look is enabled as soon as any placement with the tray
    // is chosen.
    return model().settings().showInMenuBar();
}

IconStyleSection* AppearanceSettings::iconStyles() const
{
    return m_iconStyles;
}

void AppearanceSettings::setLook(const QString& word)
{
    // appAppearanceFromWord gives nothing for an unknown word, and then nothing changes.
    if (const auto look = appAppearanceFromWord(word))
        m_look.set(*look);
}

void AppearanceSettings::setPlacement(const QString& word)
{
    // Only the three words from rawWord(Placement) are accepted.
    if (const auto placement = appearanceChoiceFromWord(allPlacements, word))
        m_placement.set(*placement);
}

void AppearanceSettings::setMenuBarLook(const QString& word)
{
    // The tray item's look is left as it is while the item is hidden.
    if (!menuBarLookEnabled())
        return;
    if (const auto look = appearanceChoiceFromWord(allMenuBarLooks, word))
        m_menuBarLook.set(*look);
}

} // namespace quillmere
