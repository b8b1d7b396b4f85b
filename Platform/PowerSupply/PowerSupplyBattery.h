#pragma once

#include "Platform/PowerSupply/PowerSupplyClass.h"

#include <QVariantMap>

#include <cstdint>
#include <optional>

namespace quillmere::PowerSupplyBattery {

// The battery service that a Mac's registry would show, made from the power
// supplies of a Linux machine, with the properties the battery reading and
// the adapter record read: the charge ("CurrentCapacity" in percent against a
// "MaxCapacity" of 100), "CycleCount", "Voltage" (mV), "Amperage" (mA,
// negative while discharging), "Temperature" (hundredths of a degree),
// "ExternalConnected", "IsCharging", "FullyCharged", the capacities in mAh in
// "BatteryData" and, while an adapter is online, "AdapterDetails".
//
// The laptop's battery is every supply of type "Battery" that does not power
// a device of its own (scope "Device": a wireless mouse's battery); several
// count as one. A figure the kernel does not know, or reports as nonsense, is
// left out rather than guessed.
//
// None when there is no such battery; a service whose "BatteryInstalled" is
// false when the only batteries are reported as not present (a removed pack).
std::optional<QVariantMap> service(const PowerSupplyClass& supplies);

// The battery's health as the kernel knows it, for the same packs.
struct Health {
    // The kernel's health word ("Good", "Overheat", "Dead" …) as it writes
    // it; empty when it has none or says "Unknown".
    QString condition;
    // The full charge against the design capacity, in percent, capped at 100.
    std::optional<std::int64_t> maximumCapacityPercent;
    std::optional<std::int64_t> cycleCount; // none for 0 or -1, the kernel's "unknown"
    // The first pack's maker, model name and cell chemistry that the kernel
    // gives; empty when no pack names it.
    QString maker;
    QString model;
    QString technology;
    friend bool operator==(const Health&, const Health&) = default;
};

// None when there is no battery pack present.
std::optional<Health> health(const PowerSupplyClass& supplies);

// The charge cap the kernel keeps for the battery, in percent: the first
// pack's "charge_control_end_threshold". None when no pack has the file or it
// holds no number.
std::optional<std::int64_t> chargeStopThreshold(const PowerSupplyClass& supplies);
// The charge below which the kernel lets the pack charge again: the first
// pack's "charge_control_start_threshold", none without the file.
std::optional<std::int64_t> chargeStartThreshold(const PowerSupplyClass& supplies);

// One pack's remaining and full charge, in the pack's own unit (µAh, or µWh
// for a pack that counts energy).
struct PackLevel {
    std::int64_t now = 0;
    std::int64_t full = 0;
    friend bool operator==(const PackLevel&, const PackLevel&) = default;
};

// The first of the machine's packs (in the order of the supplies' names, a
// device's own battery and a removed pack left out) that knows its remaining
// charge and a full charge above 0; none without one.
std::optional<PackLevel> firstPackLevel(const PowerSupplyClass& supplies);

// Whether a supply of type "Mains" is online: the laptop is on its adapter.
bool mainsOnline(const PowerSupplyClass& supplies);

} // namespace quillmere::PowerSupplyBattery
