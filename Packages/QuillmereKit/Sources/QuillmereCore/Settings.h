#pragma once

#include "QuillmereCore/Coding.h"
#include "QuillmereCore/Language.h"

#include <QString>

#include <array>
#include <map>
#include <optional>

namespace quillmere {

// Style of the Dock icon, in the order the style picker lists them.
enum class AppIconStyle { classic, aurora, graphite, sunset, violet, pearl };

inline constexpr std::array allAppIconStyles = {AppIconStyle::classic, AppIconStyle::aurora,
                                                AppIconStyle::graphite, AppIconStyle::sunset,
                                                AppIconStyle::violet,  AppIconStyle::pearl};

// Light, dark, or whatever the system shows.
enum class AppAppearance { system, light, dark };

inline constexpr std::array allAppAppearances = {AppAppearance::system, AppAppearance::light, AppAppearance::dark};

QString rawWord(AppIconStyle style);
QString rawWord(AppAppearance appearance);
std::optional<AppIconStyle> appIconStyleFromWord(const QString& word);
std::optional<AppAppearance> appAppearanceFromWord(const QString& word);

QUILLMERE_CODED_AS_WORDS(AppIconStyle, allAppIconStyles, "icon style")
QUILLMERE_CODED_AS_WORDS(AppAppearance, allAppAppearances, "appearance")

struct ClosedRange {
    int lower;
    int upper;
    int clamp(int value) const { return value < lower ? lower : value > upper ? upper : value; }
};

// The user's whole configuration, shared by the application and the agent.
// The fields with setters keep their invariants: thresholds inside their
// ranges, at least one of each pair of switches on, and every charger nickname
// trimmed, non-empty and at most 40 characters.
struct Settings {
    static constexpr ClosedRange lowBatteryThresholds{5, 50};
    static constexpr ClosedRange highDrawWattLimits{5, 60};
    static constexpr int chargerNameLength = 40;

    // Every default, in the given language.
    explicit Settings(Language language);

    Language language;
    bool lowBatteryAlert = true;
    bool healthAlerts = true;
    bool cycleAlerts = true;
    bool highDrawAlert = true;
    bool nightAlert = true;
    bool nightAlertDaily = false;
    bool welcomed = false;
    bool shareUsage = true;
    AppIconStyle appIconStyle = AppIconStyle::classic;
    AppAppearance appearance = AppAppearance::system;

    int lowBatteryThreshold() const { return m_lowBatteryThreshold; }
    int highDrawWatts() const { return m_highDrawWatts; }
    bool showInDock() const { return m_showInDock; }
    bool showInMenuBar() const { return m_showInMenuBar; }
    bool menuBarBattery() const { return m_menuBarBattery; }
    bool menuBarPercent() const { return m_menuBarPercent; }
    // Nickname per charger signature.
    const std::map<QString, QString>& chargerNames() const { return m_chargerNames; }

    // Stored clamped into their ranges.
    void setLowBatteryThreshold(int percent);
    void setHighDrawWatts(int watts);

    // Where the program shows itself, and what the menu-bar item shows: turning
    // one of a pair off turns the other on, so neither pair is ever all off.
    void setShowInDock(bool on);
    void setShowInMenuBar(bool on);
    void setMenuBarBattery(bool on);
    void setMenuBarPercent(bool on);

    // Sets the charger's nickname, trimmed and cut to 40 characters; a name
    // that trims to nothing removes it. An empty signature changes nothing.
    void nameCharger(const QString& signature, const QString& name);

    friend bool operator==(const Settings&, const Settings&) = default;

private:
    int m_lowBatteryThreshold = 20;
    int m_highDrawWatts = 15;
    bool m_showInDock = true;
    bool m_showInMenuBar = true;
    bool m_menuBarBattery = true;
    bool m_menuBarPercent = false;
    std::map<QString, QString> m_chargerNames;
};

// All 18 keys, each under its field's name.
void to_json(nlohmann::json& json, const Settings& settings);

// Lenient: a missing or null key keeps its default, numbers out of range are
// clamped, unknown styles fall back and bad nicknames are dropped, so the result
// always keeps the invariants. A missing language keeps the language settings
// already holds (callers start from the one the user's locale prefers). Throws
// DecodingError for a language that is no word of ours, a switch or number of
// another type, or charger names that are not an object of texts.
void from_json(const nlohmann::json& json, Settings& settings);

} // namespace quillmere
