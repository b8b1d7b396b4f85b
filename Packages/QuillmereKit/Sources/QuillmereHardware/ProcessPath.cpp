/*
 * Reads pid's executable path into a fixed buffer and falls back to the process name, written into
 * the same buffer, when the path read reports nothing.
 */
#include "QuillmereHardware/ProcessPath.h"

#include "QuillmereHardware/CBufferText.h"

#include <array>

namespace quillmere::ProcessPath {

std::optional<QString> of(const ProcessTable& table, std::int32_t pid)
{
    std::array<char, bufferSize> buffer {};
    if (table.pidPath(pid, buffer.data(), bufferSize) < 1 && table.name(pid, buffer.data(), bufferSize) < 1)
        return std::nullopt;
    return stringFromCBuffer(buffer);
}

} // namespace quillmere::ProcessPath
