/*
 * Reaches the application from the agent. The constructor derives the application bundle from the
 * agent's executable path once. send then posts the signal to a running application, or launches
 * that bundle with "--deliver". Copies share the workspace, the notification center and the flag
 * that says the missing application only once.
 */
#include "AppMessenger.h"

#include "Platform/Process/LaunchError.h"
#include "Platform/Workspace/Workspace.h"
#include "QuillmereCore/Identity.h"
#include "QuillmereCore/Logger.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>

namespace quillmere {

AppMessenger::AppMessenger(const std::optional<QString>& executable, std::shared_ptr<Workspace> workspace,
                           std::shared_ptr<NotificationCenter> center)
    : m_app(bundle(executable))
    , m_workspace(std::move(workspace))
    , m_center(std::move(center))
{
}

std::optional<QString> AppMessenger::bundle(const std::optional<QString>& executable)
{
    if (!executable || executable->isEmpty())
        return std::nullopt;
    // The program's name, then MacOS, then Contents.
    QString folder = *executable;
    // Three path() steps climb from the program to the bundle:
    // "/Applications/X.app/Contents/MacOS/Agent" gives "/Applications/X.app".
    for (int level = 0; level < 3; ++level)
        folder = QFileInfo(folder).path();
    // suffix() is the text after the last dot, so "X.app" matches but "X.App" and "X.app.old" do
    // not.
    if (QFileInfo(folder).suffix() != QLatin1String("app"))
        return std::nullopt;
    return QDir::cleanPath(folder);
}

void AppMessenger::send(Signal signal) const
{
    if (m_workspace->isRunning(Identity::bundleID)) {
        post(signal, *m_center);
        return;
    }
    if (!m_app)
        return;
    try {
        m_workspace->openApplication(*m_app, {QStringLiteral("--deliver")});
    } catch (const LaunchError& error) {
        // exchange(true) returns the earlier value, so only the first missing-application failure
        // across all copies is logged.
        if (error.code() != ENOENT) {
            qCCritical(Logger::quillmere(LogCategory::agent), "Could not open the app to deliver: %s",
                       qUtf8Printable(error.description()));
        } else if (!m_saidAppMissing->exchange(true)) {
            qCInfo(Logger::quillmere(LogCategory::agent), "No app in %s yet: what the agent sends waits for its start",
                   qUtf8Printable(*m_app));
        }
    }
}

} // namespace quillmere
