#pragma once

#include "Platform/SystemRoot/SystemRoot.h"

#include <optional>

namespace quillmere {

// The internal battery's charge and whether the machine is on its adapter,
// read at once and cheaply from the power-source list rather than through
// the battery's full reading. Keeps no state; any thread may call it.
namespace LiveCharge {

struct Reading {
    // Remaining against full charge, in percent, rounded half away from zero;
    // not clamped.
    int percent = 0;
    bool plugged = false;
    friend bool operator==(const Reading&, const Reading&) = default;
};

// None when no internal battery with usable capacity figures was found.
// A Mac root is read from its power-source list: the first source of type
// "InternalBattery" with integer "Current Capacity" and "Max Capacity" above
// 0, plugged when its "Power Source State" is "AC Power". A Linux machine is
// read from the kernel's power supplies: the first battery pack with a full
// charge above 0, plugged while a mains supply is online.
std::optional<Reading> read(const SystemRoot& root);

} // namespace LiveCharge

} // namespace quillmere
