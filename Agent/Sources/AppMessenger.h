#pragma once

#include "QuillmereCore/Signal.h"

#include <QString>

#include <atomic>
#include <memory>
#include <optional>

namespace quillmere {

class NotificationCenter;
class Workspace;

// How the agent reaches the application with "reload-widget" and "alerts",
// which must not be lost while the application is closed: a running
// application gets the signal, a closed one is started in the background with
// "--deliver", which does both jobs and quits again. A plain value; copies
// share the workspace and the notification center.
class AppMessenger {
public:
    // executable: the agent's own program, which lies two folders deep in the
    // application bundle ("X.app/Contents/MacOS/QuillmereAgent"); none when
    // the system gives none.
    AppMessenger(const std::optional<QString>& executable, std::shared_ptr<Workspace> workspace,
                 std::shared_ptr<NotificationCenter> center);

    // The application bundle three levels above executable, when that folder's
    // name ends in ".app" (exactly, in lower case); none otherwise.
    static std::optional<QString> bundle(const std::optional<QString>& executable);

    const std::optional<QString>& app() const { return m_app; }

    // Posts the signal when the application runs; otherwise starts it with
    // "--deliver", without waiting for it, whatever the signal. Without a
    // bundle a closed application is not reached at all. Never fails: a start
    // that fails is logged; a bundle that holds no application yet (an agent
    // built or installed alone) is said once, as information, since what was
    // sent waits in the outbox for the application's own start.
    void send(Signal signal) const;

private:
    std::optional<QString> m_app;
    std::shared_ptr<Workspace> m_workspace;
    std::shared_ptr<NotificationCenter> m_center;
    // Shared by the copies, like the workspace.
    std::shared_ptr<std::atomic_bool> m_saidAppMissing = std::make_shared<std::atomic_bool>(false);
};

} // namespace quillmere
