/*
 * Folds the battery flags into one power mode, and converts power modes and power event kinds to
 * and from their stored words. rawWord gives each enumerator's word. The FromWord functions find a
 * word among allPowerModes or allPowerEventKinds through caseOfWord.
 */
#include "QuillmereCore/PowerMode.h"

namespace quillmere {

PowerMode powerMode(bool isPluggedIn, bool isCharging, bool isFullyCharged)
{
    // The checks run in order, so being unplugged beats charging and full: powerMode(false, true,
    // true) is onBattery.
    if (!isPluggedIn)
        return PowerMode::onBattery;
    if (isCharging)
        return PowerMode::charging;
    // Plugged in and not charging, full gives fullyCharged and anything else gives notCharging.
    return isFullyCharged ? PowerMode::fullyCharged : PowerMode::notCharging;
}

bool isPluggedIn(PowerMode mode)
{
    return mode != PowerMode::onBattery;
}

QString rawWord(PowerMode mode)
{
    switch (mode) {
    case PowerMode::onBattery: return QStringLiteral("battery");
    case PowerMode::charging: return QStringLiteral("charging");
    case PowerMode::fullyCharged: return QStringLiteral("full");
    case PowerMode::notCharging: return QStringLiteral("not_charging");
    }
    // Reached only by a value outside the enumerators, which gets an empty word.
    return {};
}

std::optional<PowerMode> powerModeFromWord(const QString& word)
{
    return caseOfWord(allPowerModes, word);
}

QString rawWord(PowerEventKind kind)
{
    switch (kind) {
    // Event words are capitalised, unlike the power mode words.
    case PowerEventKind::sleep: return QStringLiteral("Sleep");
    case PowerEventKind::wake: return QStringLiteral("Wake");
    case PowerEventKind::darkWake: return QStringLiteral("DarkWake");
    case PowerEventKind::displayOff: return QStringLiteral("DisplayOff");
    case PowerEventKind::displayOn: return QStringLiteral("DisplayOn");
    }
    return {};
}

std::optional<PowerEventKind> powerEventKindFromWord(const QString& word)
{
    return caseOfWord(allPowerEventKinds, word);
}

} // namespace quillmere
