/*
 * Builds a HardwareProfile from the facade's battery and temperature readers, the kernel's sysctl
 * values on a Mac or the Linux machine facts elsewhere, the operating system's version string and
 * a GPU-time read of the registry. It also converts the profile to and from JSON under fixed keys.
 * detect tolerates a failing battery read, so that failure never stops the profile from being
 * built.
 */
#include "QuillmereHardware/HardwareProfile.h"

#include "QuillmereHardware/GPUTime.h"
#include "QuillmereHardware/Hardware.h"
#include "QuillmereCore/Coding.h"
#include "QuillmereHardware/Registry.h"
#include "QuillmereHardware/Sysctl.h"

#include "Platform/MachineFacts/LinuxMachineFacts.h"
#include "Platform/ProcessInfo/ProcessInfo.h"

#include <optional>

namespace quillmere {

HardwareProfile HardwareProfile::detect(const Hardware& hardware, const SystemRoot& root)
{
    // Stays empty when read throws; every battery-derived flag below then comes out false.
    std::optional<BatteryReading> battery;
    try {
        battery = hardware.battery->read();
    } catch (const std::exception&) {
        // Any failure only means "no battery reading" for the profile.
    }
    const Temperatures temperatures = hardware.temperatures->read();

    HardwareProfile profile;
    if (root.isMac()) {
        const Sysctl kernel(root);
        // When sysctl gives no value, the model falls back to "Mac" and the chip to empty text.
        profile.model = kernel.string(QStringLiteral("hw.model")).value_or(QStringLiteral("Mac"));
        profile.chip = kernel.string(QStringLiteral("machdep.cpu.brand_string")).value_or(QString());
        // Only a value equal to 1 sets the flag; any other value, or none at all, leaves it false.
        profile.isAppleSilicon = kernel.integer(QStringLiteral("hw.optional.arm64")) == 1;
    } else {
        // A Linux machine whose firmware names no model has none: "Mac" would be a guess.
        const LinuxMachineFacts machine(root);
        // isAppleSilicon keeps its false default on this branch.
        profile.model = machine.model().value_or(QString());
        profile.chip = machine.processor().value_or(QString());
    }
    profile.macOS = ProcessInfo(root).operatingSystemVersionString();
    profile.hasBattery = battery.has_value();
    profile.hasBatteryTemperature = temperatures.battery.has_value();
    profile.hasChipTemperature = temperatures.chip.has_value();
    // The && stops at an absent reading, so designCycleCount is only looked at when a battery was
    // read.
    profile.hasDesignCycleCount = battery && battery->designCycleCount.has_value();
    // power is checked before port, because either level may be absent.
    profile.hasChargerPort = battery && battery->power && battery->power->port.has_value();
    // Any process holding GPU time makes this true; an empty map, as with no accelerator clients,
    // gives false.
    profile.hasGPUAccounting = !GPUTime::read(Registry(root)).empty();
    return profile;
}

void to_json(nlohmann::json& json, const HardwareProfile& profile)
{
    json = nlohmann::json {
        {"model", profile.model.toStdString()},
        {"chip", profile.chip.toStdString()},
        {"isAppleSilicon", profile.isAppleSilicon},
        {"macOS", profile.macOS.toStdString()},
        {"hasBattery", profile.hasBattery},
        {"hasBatteryTemperature", profile.hasBatteryTemperature},
        {"hasChipTemperature", profile.hasChipTemperature},
        {"hasDesignCycleCount", profile.hasDesignCycleCount},
        {"hasChargerPort", profile.hasChargerPort},
        {"hasGPUAccounting", profile.hasGPUAccounting},
    };
}

void from_json(const nlohmann::json& json, HardwareProfile& profile)
{
    // The lambdas only shorten the repeated calls. The fields are filled in order, so if a key
    // fails to read, the fields before it are already written.
    const auto text = [&](const char* key) { return Coding::required<QString>(json, key); };
    const auto flag = [&](const char* key) { return Coding::required<bool>(json, key); };
    profile.model = text("model");
    profile.chip = text("chip");
    profile.isAppleSilicon = flag("isAppleSilicon");
    profile.macOS = text("macOS");
    profile.hasBattery = flag("hasBattery");
    profile.hasBatteryTemperature = flag("hasBatteryTemperature");
    profile.hasChipTemperature = flag("hasChipTemperature");
    profile.hasDesignCycleCount = flag("hasDesignCycleCount");
    profile.hasChargerPort = flag("hasChargerPort");
    profile.hasGPUAccounting = flag("hasGPUAccounting");
}

} // namespace quillmere
