#pragma once

#include <QString>
#include <QStringList>

namespace quillmere {

// The user's running applications and a way to start one: what the agent
// needs to reach the application.
class Workspace {
public:
    virtual ~Workspace() = default;

    // Whether an application with this bundle identifier runs in the user's session.
    virtual bool isRunning(const QString& bundleIdentifier) = 0;

    // Starts the application of the bundle at bundlePath with arguments, in the
    // background, and returns without waiting for it. Throws LaunchError when
    // it cannot be started.
    virtual void openApplication(const QString& bundlePath, const QStringList& arguments) = 0;
};

} // namespace quillmere
