#pragma once

#include "QuillmereHardware/PropertyDictionary.h"

#include <QString>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <vector>

namespace quillmere {

// The power adapter of a reading taken while external power is connected:
// what the adapter says about itself, the voltages it offers over USB power
// delivery, the power reaching the system, the port that supplies it, and a
// signature that identifies the adapter model (the key of the user's charger
// nicknames).
struct PowerSource {
    // The USB port that supplies the power.
    struct Port {
        std::optional<QString> kind;             // the port's type, as the registry describes it
        std::optional<std::int64_t> number;      // the port's number
        std::optional<QString> negotiation;      // the power source the port negotiated
        std::optional<std::int64_t> pdRevision;  // USB power-delivery revision of its transport component

        // The port that supplies power, from the properties of every
        // "IOPortFeaturePowerSource" service and every
        // "IOPortTransportComponentCCUSBPDSOP" service, in registry order: the
        // first feature holding a non-empty "WinningPowerSourceOption"
        // dictionary, with the revision of the first transport component of
        // the same port number and type. None when no feature has won.
        static std::optional<Port> winning(const std::vector<PropertyDictionary>& powerSources,
                                           const std::vector<PropertyDictionary>& pdComponents);

        friend bool operator==(const Port&, const Port&) = default;
    };

    PowerSource() = default;
    // From the battery service's "AdapterDetails" and "PowerTelemetryData"
    // dictionaries (either may be empty) and the supplying port. Never fails:
    // what is missing stays empty or absent.
    PowerSource(const PropertyDictionary& adapter, const PropertyDictionary& telemetry, std::optional<Port> port);

    QString name;
    QString maker;
    QString kind;
    std::optional<std::int64_t> watts;
    std::optional<std::int64_t> voltageMV;
    std::optional<std::int64_t> currentMA;
    std::vector<std::int64_t> offeredVoltagesMV; // of the valid offers, distinct, ascending
    std::optional<std::int64_t> inputMilliwatts;
    std::optional<std::int64_t> inputMV;
    std::optional<Port> port;
    // "FamilyCode|AdapterID|Watts|Name|<MaxVoltage>x<MaxCurrent>,…" over the
    // whole offer menu, valid or not; a missing part leaves its place empty.
    QString signature;

    friend bool operator==(const PowerSource&, const PowerSource&) = default;
};

// Keys are the field names; absent optional fields are left out.
void to_json(nlohmann::ordered_json& json, const PowerSource::Port& port);
void from_json(const nlohmann::ordered_json& json, PowerSource::Port& port);
void to_json(nlohmann::ordered_json& json, const PowerSource& source);
void from_json(const nlohmann::ordered_json& json, PowerSource& source);

} // namespace quillmere
