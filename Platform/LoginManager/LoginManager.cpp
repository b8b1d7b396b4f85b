/*
 * Calls the login manager over the given bus with blocking calls limited to callTimeout. Each
 * public method checks that the bus is connected, then sends one call or reads properties. A reply
 * is accepted only if it is a reply message with exactly one argument of the expected signature;
 * anything else becomes none or an invalid value. property() does the reading for idleHint(),
 * which makes two separate Get calls.
 */
#include "Platform/LoginManager/LoginManager.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusVariant>

namespace quillmere {

LoginManager::LoginManager(QDBusConnection bus)
    : m_bus(std::move(bus))
{
}

std::optional<std::vector<LoginManager::Inhibitor>> LoginManager::listInhibitors() const
{
    if (!m_bus.isConnected())
        return std::nullopt;
    const QDBusMessage call = QDBusMessage::createMethodCall(QString::fromLatin1(service), QString::fromLatin1(objectPath),
                                                             QString::fromLatin1(interfaceName),
                                                             QStringLiteral("ListInhibitors"));
    const QDBusMessage reply = m_bus.call(call, QDBus::Block, int(callTimeout.count()));
    // The signature is checked before anything is taken out of the answer, so
    // that an answer of another shape is refused whole, never half read.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.signature() != QLatin1String("a(ssssuu)")
        || reply.arguments().size() != 1)
        return std::nullopt;

    const auto list = qvariant_cast<QDBusArgument>(reply.arguments().constFirst());
    std::vector<Inhibitor> inhibitors;
    list.beginArray();
    // Entries past inhibitorLimit are dropped, so a list of 9000 yields the first 8192.
    while (!list.atEnd() && inhibitors.size() < inhibitorLimit) {
        Inhibitor inhibitor;
        list.beginStructure();
        // The signature was checked above, so each structure has exactly these four strings and
        // two 32-bit numbers, in this order.
        list >> inhibitor.what >> inhibitor.who >> inhibitor.why >> inhibitor.mode >> inhibitor.uid >> inhibitor.pid;
        list.endStructure();
        inhibitors.push_back(std::move(inhibitor));
    }
    // Ends the array's reader, which beginArray() made, also when the list
    // was cut short.
    list.endArray();
    return inhibitors;
}

QVariant LoginManager::property(const QString& name) const
{
    // property() does not check the bus itself; idleHint() does so before calling it.
    QDBusMessage call = QDBusMessage::createMethodCall(QString::fromLatin1(service), QString::fromLatin1(objectPath),
                                                       QStringLiteral("org.freedesktop.DBus.Properties"),
                                                       QStringLiteral("Get"));
    call << QString::fromLatin1(interfaceName) << name;
    const QDBusMessage reply = m_bus.call(call, QDBus::Block, int(callTimeout.count()));
    if (reply.type() != QDBusMessage::ReplyMessage || reply.signature() != QLatin1String("v")
        || reply.arguments().size() != 1)
        return {};
    // The "v" signature means the one argument is a variant wrapping the property's value, which
    // is unwrapped here.
    return qvariant_cast<QDBusVariant>(reply.arguments().constFirst()).variant();
}

std::optional<LoginManager::IdleHint> LoginManager::idleHint() const
{
    if (!m_bus.isConnected())
        return std::nullopt;
    const QVariant idle = property(QStringLiteral("IdleHint"));
    // Each property is checked for its own type: IdleHint must be a boolean and
    // IdleSinceHintMonotonic an unsigned 64-bit number. The two are read in separate calls, so
    // they may come from slightly different moments.
    if (idle.metaType().id() != QMetaType::Bool)
        return std::nullopt;
    const QVariant since = property(QStringLiteral("IdleSinceHintMonotonic"));
    if (since.metaType().id() != QMetaType::ULongLong)
        return std::nullopt;
    return IdleHint {idle.toBool(), since.toULongLong()};
}

std::optional<QDBusUnixFileDescriptor> LoginManager::inhibit(const QString& what, const QString& who,
                                                             const QString& why, const QString& mode) const
{
    if (!m_bus.isConnected())
        return std::nullopt;
    QDBusMessage call = QDBusMessage::createMethodCall(QString::fromLatin1(service), QString::fromLatin1(objectPath),
                                                       QString::fromLatin1(interfaceName), QStringLiteral("Inhibit"));
    call << what << who << why << mode;
    const QDBusMessage reply = m_bus.call(call, QDBus::Block, int(callTimeout.count()));
    if (reply.type() != QDBusMessage::ReplyMessage || reply.signature() != QLatin1String("h")
        || reply.arguments().size() != 1)
        return std::nullopt;
    auto descriptor = qvariant_cast<QDBusUnixFileDescriptor>(reply.arguments().constFirst());
    // A reply that carries no usable descriptor holds nothing off, so it is treated like a
    // refusal.
    if (!descriptor.isValid())
        return std::nullopt;
    return descriptor;
}

} // namespace quillmere
