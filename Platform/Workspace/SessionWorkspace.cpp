/*
 * Tells whether an application runs by asking the session bus whether its bundle identifier is a
 * registered name. It starts one by resolving the bundle's executable and handing it to
 * launchDetached.
 */
#include "Platform/Workspace/SessionWorkspace.h"

#include "Platform/Bundle/Bundle.h"
#include "Platform/Process/DetachedLaunch.h"
#include "Platform/Process/LaunchError.h"

#include <QDBusConnectionInterface>

#include <cerrno>

namespace quillmere {

SessionWorkspace::SessionWorkspace(QDBusConnection connection)
    : m_connection(std::move(connection))
{
}

bool SessionWorkspace::isRunning(const QString& bundleIdentifier)
{
    // Without a session bus nothing can be running in the session.
    if (!m_connection.isConnected())
        return false;
    // An invalid reply, such as a failed or unanswered query, reads as not running.
    const QDBusReply<bool> registered = m_connection.interface()->isServiceRegistered(bundleIdentifier);
    return registered.isValid() && registered.value();
}

void SessionWorkspace::openApplication(const QString& bundlePath, const QStringList& arguments)
{
    const QString path = Bundle(bundlePath).executablePath();
    // A bundle that names no executable is reported as a missing file.
    if (path.isEmpty())
        throw LaunchError(bundlePath, ENOENT);

    launchDetached(path, arguments);
}

} // namespace quillmere
