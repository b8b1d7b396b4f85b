/*
 * Puts the WidgetHost on the session bus and answers callers for it. main builds the service and
 * calls claim: the object is registered before the name, and when another process already holds
 * the name the object is withdrawn again and the result is Claim::taken. askToPlace is the call a
 * second start of the program makes to that running host. Each slot checks the caller's user id
 * first, and a refused call gets an error reply instead of its result.
 */
#include "WidgetHostService.h"
#include "WidgetHost.h"
#include "WidgetLog.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>

#include <unistd.h>

namespace quillmere {

WidgetHostService::WidgetHostService(WidgetHost& host, QDBusConnection connection, QObject* parent)
    : QObject(parent)
    , m_host(host)
    , m_connection(std::move(connection))
{
    registerWidgetConfigurationType();
}

WidgetHostService::Claim WidgetHostService::claim()
{
    // Without a connection nothing is registered, and the host still runs but nothing on the bus
    // can reach it.
    if (!m_connection.isConnected())
        return Claim::noBus;
    // The object first, so that whoever sees the name can already call it.
    if (!m_connection.registerObject(QLatin1String(WidgetHostBus::path), this,
                                     QDBusConnection::ExportScriptableSlots))
        qCWarning(widgetLog(), "Cannot offer %s on the session bus", WidgetHostBus::path);
    // Fails when another process already owns the name, and the call does not queue for it.
    if (m_connection.registerService(QLatin1String(WidgetHostBus::service)))
        return Claim::owned;
    // A process that does not own the name must not answer on this path, so its object is
    // withdrawn before main asks the owner to place the widget instead.
    m_connection.unregisterObject(QLatin1String(WidgetHostBus::path));
    return Claim::taken;
}

bool WidgetHostService::askToPlace(QDBusConnection connection, const QString& family)
{
    QDBusMessage call = QDBusMessage::createMethodCall(QLatin1String(WidgetHostBus::service),
                                                       QLatin1String(WidgetHostBus::path),
                                                       QLatin1String(WidgetHostBus::interface), QStringLiteral("Place"));
    call << family;
    // Blocks for up to 5000 ms. A timeout or any error reply, including a refusal from
    // callerIsOwnUser or Place, counts as false.
    return connection.call(call, QDBus::Block, 5000).type() == QDBusMessage::ReplyMessage;
}

bool WidgetHostService::callerIsOwnUser()
{
    // Direct calls from inside this process arrive with no bus message and are always let through.
    if (!calledFromDBus())
        return true;
    // Asks the bus for the user id behind the sender's name. An invalid reply, such as for a
    // sender that has already gone, is treated like another user's process.
    const auto uid = connection().interface()->serviceUid(message().service());
    if (uid.isValid() && uid.value() == ::getuid())
        return true;
    qCWarning(widgetLog(), "%s asked by another user's process: refused", qUtf8Printable(message().member()));
    // Once an error reply has been sent, Qt sends no normal reply, so the empty list returned by
    // CurrentConfigurations never reaches the caller.
    sendErrorReply(QDBusError::AccessDenied, QStringLiteral("Only the session's own user may ask the widget host"));
    return false;
}

void WidgetHostService::ReloadTimelines(const QString& kind)
{
    if (callerIsOwnUser())
        m_host.reloadTimelines(kind);
}

QList<WidgetConfiguration> WidgetHostService::CurrentConfigurations()
{
    if (!callerIsOwnUser())
        return {};
    return m_host.configurations();
}

void WidgetHostService::Place(const QString& family)
{
    if (!callerIsOwnUser())
        return;
    // An empty optional means the word is not one widgetFamilyFromWord knows, for example "large".
    const std::optional<WidgetFamily> chosen = widgetFamilyFromWord(family);
    if (!chosen) {
        sendErrorReply(QDBusError::InvalidArgs, QStringLiteral("A widget is \"small\" or \"medium\""));
        return;
    }
    m_host.place(*chosen);
}

} // namespace quillmere
