/*
 * Converts Settings to and from JSON and keeps its invariants while decoding. to_json writes every
 * field under its own key, reading the private fields through their getters. from_json builds a
 * fresh Settings in the stored or current language and overrides it key by key. It sends the
 * numbers, the paired switches and the nicknames through the setters, and assigns to the target
 * only at the end, so any exception thrown midway leaves the caller's settings unchanged. The word
 * helpers map the style enums to the fixed words that caseOfWord matches.
 */
#include "QuillmereCore/Settings.h"

#include "QuillmereCore/Graphemes.h"

#include <algorithm>

namespace quillmere {
namespace {

// A style word that names no case, or no word at all, keeps the default.
template <typename Enum, std::size_t N>
std::optional<Enum> storedWord(const nlohmann::json& json, const char* key, const std::array<Enum, N>& cases)
{
    // An absent key and a non-string value both give none instead of throwing, so a style stored
    // with the wrong type falls back to its default rather than failing the whole decode.
    const auto found = json.find(key);
    if (found == json.end() || !found->is_string())
        return std::nullopt;
    return caseOfWord(cases, QString::fromStdString(found->get_ref<const std::string&>()));
}

// Turning one switch of a pair off turns the other on.
void setOneOfPair(bool& field, bool& other, bool on)
{
    // Only turning a switch off touches its partner; turning one on leaves the other as it is, so
    // both may end on but never both off. Example: dock and menu bar both on, then
    // setShowInDock(false) leaves dock off and menu bar on.
    field = on;
    if (!on)
        other = true;
}

// Clamps in 64 bits before narrowing, so a stored 5000000000 becomes 50 for lowBatteryThresholds
// {5, 50} instead of wrapping when cast to int.
int clampedInteger(std::int64_t value, ClosedRange range)
{
    return static_cast<int>(std::clamp<std::int64_t>(value, range.lower, range.upper));
}

} // namespace

// These words are what to_json stores; the empty string after the switch is reached only for a
// value outside the enum.
QString rawWord(AppIconStyle style)
{
    switch (style) {
    case AppIconStyle::classic: return QStringLiteral("classic");
    case AppIconStyle::aurora: return QStringLiteral("aurora");
    case AppIconStyle::graphite: return QStringLiteral("graphite");
    case AppIconStyle::sunset: return QStringLiteral("sunset");
    case AppIconStyle::violet: return QStringLiteral("violet");
    case AppIconStyle::pearl: return QStringLiteral("pearl");
    }
    return {};
}

QString rawWord(AppAppearance appearance)
{
    switch (appearance) {
    case AppAppearance::system: return QStringLiteral("system");
    case AppAppearance::light: return QStringLiteral("light");
    case AppAppearance::dark: return QStringLiteral("dark");
    }
    return {};
}

// The inverse of rawWord, matched against the same case list; a word naming no case gives none.
std::optional<AppIconStyle> appIconStyleFromWord(const QString& word)
{
    return caseOfWord(allAppIconStyles, word);
}

std::optional<AppAppearance> appAppearanceFromWord(const QString& word)
{
    return caseOfWord(allAppAppearances, word);
}

Settings::Settings(Language language)
    : language(language)
{
}

void Settings::setLowBatteryThreshold(int percent)
{
    // Example: 3 is stored as 5 and 70 as 50.
    m_lowBatteryThreshold = lowBatteryThresholds.clamp(percent);
}

void Settings::setHighDrawWatts(int watts)
{
    // Example: 100 is stored as 60 and 0 as 5.
    m_highDrawWatts = highDrawWattLimits.clamp(watts);
}

void Settings::setShowInDock(bool on)
{
    setOneOfPair(m_showInDock, m_showInMenuBar, on);
}

void Settings::setShowInMenuBar(bool on)
{
    setOneOfPair(m_showInMenuBar, m_showInDock, on);
}

void Settings::setMenuBarBattery(bool on)
{
    setOneOfPair(m_menuBarBattery, m_menuBarPercent, on);
}

void Settings::setMenuBarPercent(bool on)
{
    setOneOfPair(m_menuBarPercent, m_menuBarBattery, on);
}

void Settings::nameCharger(const QString& signature, const QString& name)
{
    // Returning before the name is touched means no entry can ever be keyed by an empty signature.
    if (signature.isEmpty())
        return;
    // Trimming comes before the cut, so leading or trailing spaces don't use up the
    // chargerNameLength allowance.
    const QString nickname = Graphemes::first(name.trimmed(), chargerNameLength);
    // A blank name erases the entry; erasing a signature that has no nickname does nothing.
    if (nickname.isEmpty())
        m_chargerNames.erase(signature);
    else
        m_chargerNames[signature] = nickname;
}

void to_json(nlohmann::json& json, const Settings& settings)
{
    // Nicknames go into a JSON object keyed by signature, in the std::map's key order.
    nlohmann::json names = nlohmann::json::object();
    for (const auto& [signature, nickname] : settings.chargerNames())
        names[Coding::text(signature)] = Coding::text(nickname);
    json = {
        {"language", settings.language},
        {"lowBatteryAlert", settings.lowBatteryAlert},
        {"lowBatteryThreshold", settings.lowBatteryThreshold()},
        {"healthAlerts", settings.healthAlerts},
        {"cycleAlerts", settings.cycleAlerts},
        {"highDrawAlert", settings.highDrawAlert},
        {"highDrawWatts", settings.highDrawWatts()},
        {"nightAlert", settings.nightAlert},
        {"nightAlertDaily", settings.nightAlertDaily},
        {"showInDock", settings.showInDock()},
        {"showInMenuBar", settings.showInMenuBar()},
        {"menuBarBattery", settings.menuBarBattery()},
        {"menuBarPercent", settings.menuBarPercent()},
        {"chargerNames", names},
        {"welcomed", settings.welcomed},
        {"shareUsage", settings.shareUsage},
        {"appIconStyle", settings.appIconStyle},
        {"appearance", settings.appearance},
    };
}

void from_json(const nlohmann::json& json, Settings& settings)
{
    Coding::requireObject(json, "The settings");
    // The constructor applies every default, and each key read below only overrides it. The
    // language is the stored one if present, else the one the target already holds.
    Settings decoded(Coding::optional<Language>(json, "language").value_or(settings.language));

    // Pointers to members let one loop decode the six plain switches; a missing key leaves that
    // switch at its default.
    for (auto [key, field] : {std::pair{"lowBatteryAlert", &Settings::lowBatteryAlert},
                              std::pair{"healthAlerts", &Settings::healthAlerts},
                              std::pair{"cycleAlerts", &Settings::cycleAlerts},
                              std::pair{"highDrawAlert", &Settings::highDrawAlert},
                              std::pair{"nightAlert", &Settings::nightAlert},
                              std::pair{"nightAlertDaily", &Settings::nightAlertDaily}}) {
        if (const auto on = Coding::optional<bool>(json, key))
            decoded.*field = *on;
    }
    // Read as 64-bit and clamped to the range before the int setter, so huge stored numbers can't
    // overflow.
    if (const auto percent = Coding::optional<std::int64_t>(json, "lowBatteryThreshold"))
        decoded.setLowBatteryThreshold(clampedInteger(*percent, Settings::lowBatteryThresholds));
    if (const auto watts = Coding::optional<std::int64_t>(json, "highDrawWatts"))
        decoded.setHighDrawWatts(clampedInteger(*watts, Settings::highDrawWattLimits));

    // The second of each pair goes through its setter, which turns the first
    // back on when both were stored off.
    decoded.setShowInDock(Coding::optional<bool>(json, "showInDock").value_or(true));
    // Order matters. With both stored off: setShowInDock(false) leaves dock off and menu bar on,
    // then setShowInMenuBar(false) leaves menu bar off and dock on.
    decoded.setShowInMenuBar(Coding::optional<bool>(json, "showInMenuBar").value_or(true));
    decoded.setMenuBarBattery(Coding::optional<bool>(json, "menuBarBattery").value_or(true));
    // Because a missing percent key defaults to false, a stored battery false with no percent key
    // ends as battery on and percent off.
    decoded.setMenuBarPercent(Coding::optional<bool>(json, "menuBarPercent").value_or(false));

    decoded.welcomed = Coding::optional<bool>(json, "welcomed").value_or(false);
    // welcomed and shareUsage are plain fields, read directly with their defaults.
    decoded.shareUsage = Coding::optional<bool>(json, "shareUsage").value_or(true);
    // Unlike the switches, a bad style never throws; storedWord's none becomes the default style.
    decoded.appIconStyle = storedWord(json, "appIconStyle", allAppIconStyles).value_or(AppIconStyle::classic);
    decoded.appearance = storedWord(json, "appearance", allAppAppearances).value_or(AppAppearance::system);

    const auto names = json.find("chargerNames");
    // A null chargerNames is treated like a missing one and leaves no nicknames.
    if (names != json.end() && !names->is_null()) {
        if (!names->is_object())
            throw DecodingError("\"chargerNames\" is not an object");
        // Each nickname goes through nameCharger, so empty signatures are skipped, blank names
        // dropped and long ones cut.
        for (const auto& [signature, nickname] : names->items())
            decoded.nameCharger(QString::fromStdString(signature), Coding::convert<QString>(nickname, "chargerNames"));
    }
    // Assigning only after every key decoded keeps the target unchanged when any earlier step
    // throws.
    settings = decoded;
}

} // namespace quillmere
