#include "Platform/Workspace/SessionWorkspace.h"

#include "Platform/Bundle/Bundle.h"
#include "Platform/Process/LaunchError.h"

#include <QDBusConnectionInterface>
#include <QFile>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <thread>
#include <vector>

extern char** environ;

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
    const QDBusReply<bool> registered = m_connection.interface()->isServiceRegistered(bundleIdentifier);
    return registered.isValid() && registered.value();
}

void SessionWorkspace::openApplication(const QString& bundlePath, const QStringList& arguments)
{
    const QString path = Bundle(bundlePath).executablePath();
    if (path.isEmpty())
        throw LaunchError(bundlePath, ENOENT);

    const QByteArray executable = QFile::encodeName(path);
    std::vector<QByteArray> words {executable};
    for (const QString& argument : arguments)
        words.push_back(argument.toLocal8Bit());
    std::vector<char*> argv;
    for (QByteArray& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
    // A session of its own: the application outlives this program and is not
    // ended with its process group. Signals start out as a new program expects.
    sigset_t all;
    sigset_t none;
    sigfillset(&all);
    sigemptyset(&none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setsigmask(&attributes, &none);

    pid_t pid = 0;
    const int failure = posix_spawn(&pid, executable.constData(), &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (failure != 0)
        throw LaunchError(path, failure);

    // Not waited for, but collected once it exits, so it never lingers as a zombie.
    std::thread([pid] {
        while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
        }
    }).detach();
}

} // namespace quillmere
