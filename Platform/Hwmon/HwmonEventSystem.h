#pragma once

#include "Platform/HIDSensors/HIDEventSystem.h"
#include "Platform/SystemRoot/SystemRoot.h"

namespace quillmere {

// The HID event system of a Linux machine, made of its hardware-monitoring
// temperature channels (see HwmonDevices): each channel that gives a reading
// is one temperature-sensor service (on the vendor usage page), its "Product"
// the channel's name ("coretemp Package id 0"), its temperature the reading in
// degrees Celsius. Channels are listed afresh on every copy of the services,
// so sensors that appear later are seen.
namespace HwmonEventSystem {

// Always loaded: a machine without such channels has no services.
HIDEventSystemLibrary load(const SystemRoot& root);

} // namespace HwmonEventSystem
} // namespace quillmere
