#pragma once

#include "Platform/ProcessTable/ProcessTable.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace quillmere {

// The executable path of a running process.
namespace ProcessPath {

// The size of the buffer a path is read into; a longer path is not read.
inline constexpr std::uint32_t bufferSize = 4096;

// The executable's path of pid or, when that cannot be read, its short name;
// none when neither can (the process has ended, or is not ours to see).
std::optional<QString> of(const ProcessTable& table, std::int32_t pid);

} // namespace ProcessPath
} // namespace quillmere
