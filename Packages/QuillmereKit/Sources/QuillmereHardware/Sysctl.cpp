/*
 * Reads kernel names through KernelNames, widening 32-bit integers to 64 bits and turning
 * non-empty byte values into text with stringFromCBuffer. snapshot() wraps a snapshot of the names
 * in a new Sysctl.
 */
#include "QuillmereHardware/Sysctl.h"

#include "QuillmereHardware/CBufferText.h"

namespace quillmere {

Sysctl::Sysctl(SystemRoot root)
    : m_names(std::move(root))
{
}

Sysctl::Sysctl(KernelNames names)
    : m_names(std::move(names))
{
}

Sysctl Sysctl::snapshot() const
{
    return Sysctl(m_names.snapshot());
}

std::optional<std::int64_t> Sysctl::integer(const QString& name) const
{
    if (const auto value = m_names.int32(name))
        return static_cast<std::int64_t>(*value);
    return std::nullopt;
}

std::optional<QString> Sysctl::string(const QString& name) const
{
    const auto bytes = m_names.bytes(name);
    // A missing or empty value gives none rather than an empty text.
    if (!bytes || bytes->isEmpty())
        return std::nullopt;
    return stringFromCBuffer(*bytes);
}

} // namespace quillmere
