#pragma once

#include "Platform/PowerSupply/PowerSupplyClass.h"

#include <QVariantMap>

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

} // namespace quillmere::PowerSupplyBattery
