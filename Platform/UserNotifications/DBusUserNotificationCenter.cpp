/*
 * Talks to the desktop notification service with asynchronous D-Bus calls whose replies come back
 * through a watcher that deletes itself. requestAuthorization sends GetCapabilities and records in
 * the shared m_bodyMarkup flag whether the service reads markup; add then sends Notify with the
 * body escaped or not by that flag. The flag starts true and is shared with the reply lambda
 * through a shared_ptr, so a reply arriving after this object is gone still writes to live memory.
 * add uses whatever the latest answered request left there.
 */
#include "Platform/UserNotifications/DBusUserNotificationCenter.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QVariantMap>

namespace quillmere {
namespace {

// Sends call and runs answered with the reply or the error, later, on this thread.
void callLater(const QDBusConnection& bus, const QDBusMessage& call, std::function<void(const QDBusMessage&)> answered)
{
    // The watcher has no parent: once finished it hands the reply on and frees itself with
    // deleteLater. The timeout is converted to the int milliseconds asyncCall takes.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, int(DBusUserNotificationCenter::callTimeout.count())));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [answered = std::move(answered)](QDBusPendingCallWatcher* finished) {
                         finished->deleteLater();
                         answered(finished->reply());
                     });
}

QDBusMessage methodCall(const char* member)
{
    return QDBusMessage::createMethodCall(QString::fromLatin1(DBusUserNotificationCenter::service),
                                          QString::fromLatin1(DBusUserNotificationCenter::objectPath),
                                          QString::fromLatin1(DBusUserNotificationCenter::interfaceName),
                                          QString::fromLatin1(member));
}

QString errorText(const QDBusMessage& reply)
{
    // Prefers the readable message and falls back to the error's D-Bus name when the service gave
    // none.
    return reply.errorMessage().isEmpty() ? reply.errorName() : reply.errorMessage();
}

} // namespace

DBusUserNotificationCenter::DBusUserNotificationCenter(QDBusConnection bus)
    : m_bus(std::move(bus))
{
}

void DBusUserNotificationCenter::requestAuthorization(AuthorizationHandler handler)
{
    callLater(m_bus, methodCall("GetCapabilities"),
              [handler = std::move(handler), bodyMarkup = m_bodyMarkup](const QDBusMessage& reply) {
                  // Any error reply, a timeout included, counts as no service and leaves the
                  // markup flag as it was.
                  if (reply.type() != QDBusMessage::ReplyMessage) {
                      handler(false, errorText(reply));
                      return;
                  }
                  // A list of another shape still comes from a running service;
                  // only its word on markup is then unknown, and the body escaped.
                  const bool listed = reply.signature() == QLatin1String("as") && reply.arguments().size() == 1;
                  *bodyMarkup = !listed
                      || reply.arguments().constFirst().toStringList().contains(QLatin1String("body-markup"));
                  handler(true, std::nullopt);
              });
}

void DBusUserNotificationCenter::getAuthorizationStatus(StatusHandler handler)
{
    requestAuthorization([handler = std::move(handler)](bool granted, const std::optional<QString>&) {
        // Any failure to reach the service maps to notDetermined, never denied, and the error text
        // is dropped. Going through requestAuthorization also refreshes the markup flag.
        handler(granted ? AuthorizationStatus::authorized : AuthorizationStatus::notDetermined);
    });
}

void DBusUserNotificationCenter::add(const UserNotificationRequest& request, AddHandler handler)
{
    QDBusMessage call = methodCall("Notify");
    // The title is plain text by the protocol; the body is read as markup by
    // services that say so.
    const QString body = *m_bodyMarkup ? request.body.toHtmlEscaped() : request.body;
    // Notify's arguments in order: application name, replaces-id 0 (a new notification), no icon,
    // summary, body, no actions, no hints, and expire timeout -1 (the server's default).
    call << QString::fromLatin1(applicationName) << quint32(0) << QString() << request.title << body << QStringList()
         << QVariantMap() << qint32(-1);
    callLater(m_bus, call, [handler = std::move(handler)](const QDBusMessage& reply) {
        if (reply.type() != QDBusMessage::ReplyMessage)
            handler(errorText(reply));
        else
            handler(std::nullopt);
    });
}

} // namespace quillmere
