#include "Platform/EventSource/EventSource.h"

#include "Platform/Registry/IORegistry.h"

#include <QDBusMessage>
#include <QDBusVariant>

#include <time.h>

#include <limits>

namespace quillmere {
namespace {

constexpr double unknown = std::numeric_limits<double>::quiet_NaN();

// A property of the login manager, or an invalid value when it does not answer.
QVariant managerProperty(const QDBusConnection& bus, const QString& name)
{
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    call << QStringLiteral("org.freedesktop.login1.Manager") << name;
    const QDBusMessage reply = bus.call(call, QDBus::Block, EventSource::busTimeout);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() != 1)
        return {};
    return reply.arguments().front().value<QDBusVariant>().variant();
}

} // namespace

EventSource::EventSource(SystemRoot root)
    : m_root(std::move(root))
    , m_isMac(m_root.isMac())
{
}

EventSource::EventSource(SystemRoot root, QDBusConnection bus)
    : m_root(std::move(root))
    , m_isMac(m_root.isMac())
    , m_bus(std::move(bus))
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
    switch (idle.metaType().id()) {
    case QMetaType::LongLong:
    case QMetaType::Int:
    case QMetaType::Double:
        return idle.toDouble() / 1e9;
    default:
        return unknown;
    }
}

double EventSource::loginManagerIdleSeconds() const
{
    const QDBusConnection bus = m_bus.value_or(QDBusConnection::systemBus());
    if (!bus.isConnected())
        return unknown;
    const QVariant idle = managerProperty(bus, QStringLiteral("IdleHint"));
    if (idle.metaType().id() != QMetaType::Bool || !idle.toBool())
        return unknown;
    // Since when, on the monotonic clock, so that a wall clock set meanwhile
    // does not change the figure.
    const QVariant since = managerProperty(bus, QStringLiteral("IdleSinceHintMonotonic"));
    if (since.metaType().id() != QMetaType::ULongLong || since.toULongLong() == 0)
        return unknown;
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const double nowMicroseconds = static_cast<double>(now.tv_sec) * 1e6 + static_cast<double>(now.tv_nsec) / 1e3;
    return (nowMicroseconds - static_cast<double>(since.toULongLong())) / 1e6;
}

} // namespace quillmere
