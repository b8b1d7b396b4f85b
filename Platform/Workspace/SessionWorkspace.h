#pragma once

#include "Platform/Workspace/Workspace.h"

#include <QDBusConnection>

namespace quillmere {

// The workspace of a desktop session. A running application announces itself
// by owning its bundle identifier as a name on the session bus, which also
// keeps it to a single instance. An application is started as the executable
// its bundle names, directly (never through a shell), in a session of its own,
// and is not waited for.
class SessionWorkspace final : public Workspace {
public:
    explicit SessionWorkspace(QDBusConnection connection = QDBusConnection::sessionBus());

    bool isRunning(const QString& bundleIdentifier) override;
    // The bundle's executable gets exactly arguments, standard input from
    // /dev/null and this program's environment, standard output and standard
    // error; no other open file. Throws LaunchError naming the executable.
    void openApplication(const QString& bundlePath, const QStringList& arguments) override;

private:
    QDBusConnection m_connection;
};

} // namespace quillmere
