#include "Platform/EventSource/EventSource.h"

#include "Platform/PropertyList/PropertyNumber.h"
#include "Platform/Registry/IORegistry.h"

#include <time.h>

#include <limits>

namespace quillmere {
namespace {

constexpr double unknown = std::numeric_limits<double>::quiet_NaN();

// The HID system's count of nanoseconds is 64 bits wide.
constexpr double largestNanoseconds = 0x1p63;

} // namespace

EventSource::EventSource(SystemRoot root, std::optional<LoginManager> manager)
    : m_root(std::move(root))
    , m_isMac(m_root.isMac())
    , m_manager(std::move(manager))
{
}

double EventSource::secondsSinceLastEventType(int, std::uint32_t) const
{
    return m_isMac ? registryIdleSeconds() : loginManagerIdleSeconds();
}

double EventSource::registryIdleSeconds() const
{
    const auto services = IORegistry(m_root).matchingServices(QStringLiteral("IOHIDSystem"));
    if (services.empty())
        return unknown;
    const QVariant idle = services.front().properties.toMap().value(QStringLiteral("HIDIdleTime"));
    if (!isPropertyNumber(idle))
        return unknown;
    // The HID system counts nanoseconds in 64 bits. A figure outside that
    // count (negative, beyond it, or no number at all) is no idle time, and
    // would overflow whoever turns the seconds into an integer.
    const double nanoseconds = idle.toDouble();
    if (!(nanoseconds >= 0 && nanoseconds < largestNanoseconds))
        return unknown;
    return nanoseconds / 1e9;
}

double EventSource::loginManagerIdleSeconds() const
{
    const auto hint = m_manager ? m_manager->idleHint() : LoginManager().idleHint();
    // Since when, on the monotonic clock, so that a wall clock set meanwhile
    // does not change the figure.
    if (!hint || !hint->idle || hint->sinceMonotonic == 0)
        return unknown;
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const double nowMicroseconds = static_cast<double>(now.tv_sec) * 1e6 + static_cast<double>(now.tv_nsec) / 1e3;
    return (nowMicroseconds - static_cast<double>(hint->sinceMonotonic)) / 1e6;
}

} // namespace quillmere
