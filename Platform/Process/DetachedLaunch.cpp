/*
 * Spawns a program that outlives this one, in a session of its own, and leaves a detached thread
 * to collect it. argv is the executable encoded as a file name, followed by the arguments in the
 * local 8-bit encoding. The environment comes from OwnQtSwitches::ChildEnvironment.
 */
#include "Platform/Process/DetachedLaunch.h"

#include "Platform/Process/LaunchError.h"
#include "Platform/Process/OwnQtSwitches.h"

#include <QFile>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <thread>
#include <vector>

namespace quillmere {

pid_t launchDetached(const QString& executable, const QStringList& arguments)
{
    const QByteArray file = QFile::encodeName(executable);
    std::vector<QByteArray> words {file};
    for (const QString& argument : arguments)
        words.push_back(argument.toLocal8Bit());
    std::vector<char*> argv;
    // argv points into words, which must live until posix_spawn returns.
    for (QByteArray& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
    // Descriptors 1 and 2 are inherited as they are, and every descriptor from 3 upward is closed.
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
    // A session of its own: the program outlives this one and is not ended
    // with its process group. Signals start out as a new program expects.
    sigset_t all;
    sigset_t none;
    sigfillset(&all);
    sigemptyset(&none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setsigmask(&attributes, &none);

    OwnQtSwitches::ChildEnvironment environment;
    pid_t pid = 0;
    const int failure = posix_spawn(&pid, file.constData(), &actions, &attributes, argv.data(), environment.data());
    // The setup is released before a failed start throws.
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (failure != 0)
        throw LaunchError(executable, failure);

    std::thread([pid] {
        // waitpid blocks until the program exits and retries only when interrupted, so the exited
        // program never stays a zombie.
        while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return pid;
}

} // namespace quillmere
