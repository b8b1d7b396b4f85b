/*
 * Decodes a C char buffer up to its first zero byte, or over its whole length.
 */
#include "QuillmereHardware/CBufferText.h"

#include <algorithm>

namespace quillmere {

QString stringFromCBuffer(std::span<const char> buffer)
{
    const auto end = std::find(buffer.begin(), buffer.end(), '\0');
    return QString::fromUtf8(buffer.data(), static_cast<qsizetype>(end - buffer.begin()));
}

} // namespace quillmere
