#pragma once

#include "QuillmereCore/Coding.h"

#include <QString>

#include <array>
#include <optional>

namespace quillmere {

// The power state at one moment, stored as its fixed word ("battery",
// "charging", "full", "not_charging").
enum class PowerMode { onBattery, charging, fullyCharged, notCharging };

inline constexpr std::array allPowerModes = {PowerMode::onBattery, PowerMode::charging, PowerMode::fullyCharged,
                                             PowerMode::notCharging};

// Unplugged is on battery whatever else the battery says; plugged in,
// charging wins over full.
PowerMode powerMode(bool isPluggedIn, bool isCharging, bool isFullyCharged);
bool isPluggedIn(PowerMode mode);

QString rawWord(PowerMode mode);
std::optional<PowerMode> powerModeFromWord(const QString& word);

// The kind of one recorded power event, stored as its fixed word ("Sleep",
// "Wake", "DarkWake", "DisplayOff", "DisplayOn").
enum class PowerEventKind { sleep, wake, darkWake, displayOff, displayOn };

inline constexpr std::array allPowerEventKinds = {PowerEventKind::sleep, PowerEventKind::wake,
                                                  PowerEventKind::darkWake, PowerEventKind::displayOff,
                                                  PowerEventKind::displayOn};

QString rawWord(PowerEventKind kind);
std::optional<PowerEventKind> powerEventKindFromWord(const QString& word);

QUILLMERE_CODED_AS_WORDS(PowerMode, allPowerModes, "power mode")
QUILLMERE_CODED_AS_WORDS(PowerEventKind, allPowerEventKinds, "power event kind")

} // namespace quillmere
