/*
 * Keeps one application per user session on the session bus. claim() exports this object's
 * scriptable slots at objectPath and then tries to own m_name. A later launch that gets
 * Claim::taken calls askToReopen(), which sends a blocking Reopen call to the name's owner. The
 * owner checks the caller's user id before emitting reopenRequested.
 */
#include "SingleInstance.h"
#include "AppLog.h"

#include "QuillmereCore/Logger.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>

#include <unistd.h>

namespace quillmere {
namespace {

constexpr const char* interfaceName = "app.quillmere.Application";

} // namespace

SingleInstance::SingleInstance(QString name, QDBusConnection connection, QObject* parent)
    : QObject(parent)
    , m_name(std::move(name))
    , m_connection(std::move(connection))
{
}

SingleInstance::Claim SingleInstance::claim()
{
    if (!m_connection.isConnected())
        return Claim::noBus;
    // The object first, so that whoever sees the name can already call it.
    if (!m_connection.registerObject(QString::fromLatin1(objectPath), this, QDBusConnection::ExportScriptableSlots))
        qCWarning(appLog(), "Cannot offer %s on the session bus", objectPath);
    if (m_connection.registerService(m_name))
        return Claim::owned;
    // Losing the name withdraws the object again, so a process that does not own the name does not
    // answer at objectPath.
    m_connection.unregisterObject(QString::fromLatin1(objectPath));
    return Claim::taken;
}

bool SingleInstance::askToReopen()
{
    const QDBusMessage call = QDBusMessage::createMethodCall(m_name, QString::fromLatin1(objectPath),
                                                             QString::fromLatin1(interfaceName), QStringLiteral("Reopen"));
    // Waits up to 5000 ms. A timeout, an error or a missing owner returns a non-reply message, so
    // the result is false.
    const QDBusMessage reply = m_connection.call(call, QDBus::Block, 5000);
    return reply.type() == QDBusMessage::ReplyMessage;
}

void SingleInstance::Reopen()
{
    if (calledFromDBus()) {
        // The caller's bus name is mapped to its user id.
        const auto uid = connection().interface()->serviceUid(message().service());
        if (!uid.isValid() || uid.value() != ::getuid()) {
            qCWarning(appLog(), "Reopen asked by another user's process: ignored");
            return;
        }
    }
    emit reopenRequested();
}

} // namespace quillmere
