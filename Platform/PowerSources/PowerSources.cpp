/*
 * Reads the power-source snapshot from the system root afresh on each call, caching nothing.
 */
#include "Platform/PowerSources/PowerSources.h"

namespace quillmere {

PowerSources::PowerSources(SystemRoot root)
    : m_root(std::move(root))
{
}

std::optional<QVariant> PowerSources::copyPowerSourcesList() const
{
    return m_root.propertyList(QStringLiteral("/pmset/powersources.plist"));
}

} // namespace quillmere
