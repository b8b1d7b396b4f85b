#include "Platform/EventSource/EventSource.h"

#include "Platform/Registry/IORegistry.h"

#include <limits>

namespace quillmere {
namespace {

constexpr double largestNanoseconds = 0x1p63;

} // namespace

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
        break;
    default:
        return std::numeric_limits<double>::quiet_NaN();
    }
    // The HID system counts nanoseconds in 64 bits. A figure outside that
    // count (negative, beyond it, or no number at all) is no idle time, and
    // would overflow whoever turns the seconds into an integer.
    const double nanoseconds = idle.toDouble();
    if (!(nanoseconds >= 0 && nanoseconds < largestNanoseconds))
        return std::numeric_limits<double>::quiet_NaN();
    return nanoseconds / 1e9;
}

} // namespace quillmere
