#pragma once

#include <QString>

#include <nlohmann/json.hpp>

namespace quillmere {

struct Hardware;
class SystemRoot;

// What the Mac is and which readings it can supply, so that a reader of a
// snapshot or diagnostics report knows at once what to expect from it.
struct HardwareProfile {
    QString model; // a Mac's model identifier; a Linux machine's product name
    QString chip;  // the processor's name
    bool isAppleSilicon = false;
    QString macOS;
    bool hasBattery = false;
    bool hasBatteryTemperature = false;
    bool hasChipTemperature = false;
    bool hasDesignCycleCount = false;
    bool hasChargerPort = false;
    bool hasGPUAccounting = false;

    // Reads the facade's battery and temperatures and the machine under root.
    // Never fails: what cannot be read gives its fallback ("Mac", "", false;
    // a Linux machine's unknown model is "").
    static HardwareProfile detect(const Hardware& hardware, const SystemRoot& root);

    friend bool operator==(const HardwareProfile&, const HardwareProfile&) = default;
};

void to_json(nlohmann::json& json, const HardwareProfile& profile);
// Every key is required.
void from_json(const nlohmann::json& json, HardwareProfile& profile);

} // namespace quillmere
