#include "Platform/EventSource/EventSource.h"

#include "Platform/Registry/IORegistry.h"

#include <limits>

namespace quillmere {

EventSource::EventSource(SystemRoot root)
    : m_root(std::move(root))
{
}

double EventSource::secondsSinceLastEventType(int, std::uint32_t) const
{
    const auto services = IORegistry(m_root).matchingServices(QStringLiteral("IOHIDSystem"));
    if (services.empty())
        return std::numeric_limits<double>::quiet_NaN();
    const QVariant idle = services.front().properties.toMap().value(QStringLiteral("HIDIdleTime"));
    switch (idle.metaType().id()) {
    case QMetaType::LongLong:
    case QMetaType::Int:
    case QMetaType::Double:
        return idle.toDouble() / 1e9;
    default:
        return std::numeric_limits<double>::quiet_NaN();
    }
}

} // namespace quillmere
