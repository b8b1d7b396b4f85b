/*
 * Asks the session's screen saver over D-Bus whether it is active, with a blocking call that waits
 * at most answerTimeout.
 */
#include "Platform/ScreenSaver/ScreenSaver.h"

#include <QDBusMessage>

namespace quillmere {

ScreenSaver::ScreenSaver(QDBusConnection connection)
    : m_connection(std::move(connection))
{
}

bool ScreenSaver::isAsleep()
{
    if (!m_connection.isConnected())
        return false;
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.ScreenSaver"), QStringLiteral("/org/freedesktop/ScreenSaver"),
        QStringLiteral("org.freedesktop.ScreenSaver"), QStringLiteral("GetActive"));
    // Asking must not start a screen saver that is not there.
    call.setAutoStartService(false);
    const QDBusMessage reply = m_connection.call(call, QDBus::Block, answerTimeout);
    // An error, a timeout or a reply of another shape counts as awake; only a single Bool argument
    // that is true means asleep.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() != 1)
        return false;
    const QVariant active = reply.arguments().constFirst();
    return active.metaType().id() == QMetaType::Bool && active.toBool();
}

} // namespace quillmere
