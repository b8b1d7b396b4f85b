#pragma once

#include "Platform/SystemRoot/SystemRoot.h"

#include <QString>

#include <optional>

namespace quillmere::SysfsPath {

// Where a path of the kernel's device tree ("/sys/class/hwmon/hwmon0") really
// is under root, its links resolved; none when it does not exist or its links
// lead out of the root's "sys" folder. The device tree is made of links, so
// this is how a reader makes sure a link (or a fixture's stray one) cannot send
// it to any other file of the machine.
std::optional<QString> resolved(const SystemRoot& root, const QString& path);

} // namespace quillmere::SysfsPath
