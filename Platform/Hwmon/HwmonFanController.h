#pragma once

#include "Platform/SMC/SMCConnection.h"
#include "Platform/SystemRoot/SystemRoot.h"

#include <memory>

namespace quillmere {

// The fan keys of the System Management Controller, answered on a Linux
// machine from its hardware-monitoring fan channels (see HwmonDevices), in
// the order they are found when the connection opens: "FNum" (the number of
// fans, "ui8 ") and, for fan i, "F<i>Ac", "F<i>Mn" and "F<i>Mx" (its speed and
// the minimum and maximum its driver gives, "flt "), each read afresh when it
// is asked for. A limit the driver does not give is a key the controller does
// not have, and so is a speed that cannot be read.
namespace HwmonFanController {

// Null when the machine has no fan channels.
std::unique_ptr<SMCConnection> open(const SystemRoot& root);

} // namespace HwmonFanController
} // namespace quillmere
