#pragma once

#include <QStringList>

// The system's power and thermal notifications, by the names a Mac posts them
// under. The agent watches them, and a Linux machine's notification center
// posts them from the kernel's and the login manager's events.
namespace quillmere::PowerNotificationNames {

// A power source came, went or changed.
inline constexpr char powerSources[] = "com.apple.system.powersources";
// The source the machine draws from changed.
inline constexpr char powerSource[] = "com.apple.system.powersources.source";
// The battery's charge changed.
inline constexpr char percent[] = "com.apple.system.powersources.percent";
// The machine goes to sleep or woke.
inline constexpr char systemPowerState[] = "com.apple.powermanagement.systempowerstate";
// The thermal-pressure level changed.
inline constexpr char thermalPressure[] = "com.apple.system.thermalpressurelevel";

// All five.
inline QStringList all()
{
    return {QLatin1String(powerSources), QLatin1String(powerSource), QLatin1String(percent),
            QLatin1String(systemPowerState), QLatin1String(thermalPressure)};
}

} // namespace quillmere::PowerNotificationNames
