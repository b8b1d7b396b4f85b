/*
 * Runs one tool as a child through posix_spawn and hands back its output through a nonblocking
 * pipe. start() builds argv from the rooted path and the arguments, then makes the pipe and, for
 * Input::written, a socket pair. It spawns the child with those ends as its standard output and
 * input, and keeps only our ends in m_output and m_input. Reads and writes loop on nonblocking
 * calls and fall back to poll() with the time left on a QDeadlineTimer. m_pid and m_reaped are
 * atomics, so hasExited() and signalGroup() can run beside the reading thread.
 */
#include "Platform/Process/ChildProcess.h"

#include "Platform/Process/LaunchError.h"
#include "Platform/Process/OwnQtSwitches.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <vector>

namespace quillmere {
namespace {

// Owns what posix_spawn needs and releases it on every path.
struct SpawnSetup {
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    SpawnSetup()
    {
        posix_spawn_file_actions_init(&actions);
        posix_spawnattr_init(&attributes);
    }
    ~SpawnSetup()
    {
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
    }
};

// Turns the deadline into poll()'s milliseconds: -1 waits forever, and an expired deadline gives
// 0, so poll returns at once. Anything beyond INT_MAX, about 24.8 days, is capped.
int pollTimeout(QDeadlineTimer deadline)
{
    if (deadline.isForever())
        return -1;
    return static_cast<int>(std::clamp<qint64>(deadline.remainingTime(), 0, INT_MAX));
}

// waitid on one child; none while it is still running.
std::optional<siginfo_t> exitInfo(pid_t pid, int options)
{
    siginfo_t info {};
    for (;;) {
        if (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | options) == 0)
            break;
        // EINTR retries the wait. Any other failure, such as a child that was already collected,
        // gives none as well.
        if (errno != EINTR)
            return std::nullopt;
    }
    // With WNOHANG and a child still running, waitid succeeds but leaves si_pid at zero. Zeroing
    // info first lets this tell that case apart from an exit.
    if (info.si_pid == 0)
        return std::nullopt;
    return info;
}

} // namespace

ChildProcess::ChildProcess(const SystemRoot& root, QString path, QStringList arguments, Input input)
    : m_root(root)
    , m_path(std::move(path))
    , m_arguments(std::move(arguments))
    , m_inputKind(input)
{
}

ChildProcess::~ChildProcess()
{
    closeInput();
    closeOutput();
    const pid_t pid = m_pid.load();
    // Either nothing was started, or reap() has already collected the child.
    if (pid == 0 || m_reaped.load())
        return;
    // Without WNOWAIT, this wait collects a child that has already exited.
    if (exitInfo(pid, WNOHANG))
        return;
    // Still running: it is not ours to end, but it must not stay a zombie once
    // it exits, so a small thread waits to collect it.
    std::thread([pid] { exitInfo(pid, 0); }).detach();
}

void ChildProcess::start()
{
    if (m_pid.load() != 0)
        throw std::logic_error("a child process is started once");
    // The tool's path is placed under the system root, and that rooted path also becomes argv[0].
    const QByteArray executable = m_root.path(m_path).toLocal8Bit();
    std::vector<QByteArray> words {executable};
    for (const QString& argument : std::as_const(m_arguments))
        words.push_back(argument.toLocal8Bit());
    std::vector<char*> argv;
    // argv points into words, so words must live until posix_spawn returns.
    for (QByteArray& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);

    // Both ends close on exec, so that tools started at the same time from
    // other threads never inherit this pipe.
    int pipeEnds[2];
    if (pipe2(pipeEnds, O_CLOEXEC) != 0)
        throw LaunchError(m_path, errno);

    // The input is a socket rather than a pipe so that writing to a child that
    // stopped reading fails with EPIPE instead of raising SIGPIPE here.
    int inputEnds[2] = {-1, -1};
    // If the socket pair fails, the pipe made above is closed before throwing, so neither
    // descriptor is left open.
    if (m_inputKind == Input::written && socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, inputEnds) != 0) {
        const int error = errno;
        close(pipeEnds[0]);
        close(pipeEnds[1]);
        throw LaunchError(m_path, error);
    }

    SpawnSetup setup;
    // This happens only with Input::written; otherwise the child inherits this program's standard
    // input.
    if (inputEnds[1] >= 0)
        posix_spawn_file_actions_adddup2(&setup.actions, inputEnds[1], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&setup.actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&setup.actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    // In the child, every descriptor from 3 upward is closed, whatever flags it carries.
    posix_spawn_file_actions_addclosefrom_np(&setup.actions, STDERR_FILENO + 1);
    // A group of its own lets a time-out end the tool and whatever it started.
    // Signals take their default actions and none is blocked, whatever this
    // program set for itself.
    sigset_t all;
    sigset_t none;
    sigfillset(&all);
    sigemptyset(&none);
    posix_spawnattr_setflags(&setup.attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    // A group id of 0 makes the group id equal the child's own pid, which signalGroup() relies on
    // when it calls kill(-pid).
    posix_spawnattr_setpgroup(&setup.attributes, 0);
    posix_spawnattr_setsigdefault(&setup.attributes, &all);
    posix_spawnattr_setsigmask(&setup.attributes, &none);

    OwnQtSwitches::ChildEnvironment environment;
    pid_t pid = 0;
    const int failure = posix_spawn(&pid, executable.constData(), &setup.actions, &setup.attributes, argv.data(), environment.data());
    // The child's ends are closed here on both success and failure. While a write end stayed open
    // in this process, the read end would never report end of output.
    close(pipeEnds[1]);
    if (inputEnds[1] >= 0)
        close(inputEnds[1]);
    if (failure != 0) {
        close(pipeEnds[0]);
        if (inputEnds[0] >= 0)
            close(inputEnds[0]);
        throw LaunchError(m_path, failure);
    }
    // The read end is made nonblocking so that readChunk() reads until EAGAIN and then waits in
    // poll() with the deadline, rather than blocking in read().
    fcntl(pipeEnds[0], F_SETFL, fcntl(pipeEnds[0], F_GETFL) | O_NONBLOCK);
    m_output = pipeEnds[0];
    m_input = inputEnds[0];
    m_pid.store(pid);
}

ChildProcess::Read ChildProcess::readChunk(QByteArray& into, QDeadlineTimer deadline)
{
    // After closeOutput(), or once the output has ended, every later read reports end again.
    if (m_output < 0)
        return Read::end;
    char chunk[65536];
    for (;;) {
        const ssize_t count = read(m_output, chunk, sizeof chunk);
        if (count > 0) {
            into.append(chunk, count);
            return Read::data;
        }
        // Zero means every holder of the pipe's write end has closed it, the child and anything it
        // started alike.
        if (count == 0) {
            closeOutput();
            return Read::end;
        }
        if (errno == EINTR)
            continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK)
            throw std::system_error(errno, std::generic_category(), "reading a tool's output");
        // With nothing to read yet, this waits for data up to the deadline. A poll interrupted by
        // a signal just goes back to the read.
        pollfd ready {m_output, POLLIN, 0};
        const int polled = poll(&ready, 1, pollTimeout(deadline));
        // A time-out leaves into as it was and keeps the pipe open for a later call.
        if (polled == 0)
            return Read::timeout;
        if (polled < 0 && errno != EINTR)
            throw std::system_error(errno, std::generic_category(), "waiting for a tool's output");
    }
}

bool ChildProcess::writeInput(QByteArrayView bytes, QDeadlineTimer deadline)
{
    if (m_input < 0)
        throw std::logic_error("a child's input is written once, when it was asked for, after start()");
    while (!bytes.isEmpty()) {
        // MSG_NOSIGNAL stops a closed reader from raising SIGPIPE. MSG_DONTWAIT makes this one
        // send nonblocking, so the deadline is kept by the poll() below.
        const ssize_t count = send(m_input, bytes.data(), static_cast<size_t>(bytes.size()), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (count > 0) {
            bytes = bytes.sliced(count);
            continue;
        }
        if (count < 0 && errno == EINTR)
            continue;
        // The child has closed its input, so the unsent rest is dropped. The input is then closed
        // and true returned, as after a full write.
        if (count < 0 && (errno == EPIPE || errno == ECONNRESET))
            break;
        if (count < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
            const int error = errno;
            closeInput();
            throw std::system_error(error, std::generic_category(), "writing a tool's input");
        }
        pollfd ready {m_input, POLLOUT, 0};
        const int polled = poll(&ready, 1, pollTimeout(deadline));
        // On a time-out the input is left open, so the child does not yet see the end of its
        // input.
        if (polled == 0)
            return false;
        if (polled < 0 && errno != EINTR) {
            const int error = errno;
            closeInput();
            throw std::system_error(error, std::generic_category(), "waiting to write a tool's input");
        }
    }
    // Closing our end gives the child end of file on its standard input.
    closeInput();
    return true;
}

void ChildProcess::closeInput()
{
    if (m_input >= 0) {
        close(m_input);
        m_input = -1;
    }
}

bool ChildProcess::readOutput(QByteArray& bytes, QDeadlineTimer deadline, qsizetype largest)
{
    for (;;) {
        // The limit is checked before each read, so bytes can pass it by up to one chunk. With
        // largest 10 and a first read of 4096 bytes, bytes ends at 4096 and the call returns
        // false.
        if (bytes.size() > largest)
            return false;
        switch (readChunk(bytes, deadline)) {
        case Read::data:
            break;
        case Read::end:
            return true;
        case Read::timeout:
            return false;
        }
    }
}

std::optional<QByteArray> ChildProcess::readLine()
{
    // searched skips the part of m_pending that has already been scanned, so each byte is searched
    // for a line feed only once.
    for (qsizetype searched = 0;;) {
        const qsizetype end = m_pending.indexOf('\n', searched);
        if (end >= 0) {
            // The line is taken and removed together with its line feed: "ab\r\ncd" gives "ab" and
            // leaves "cd".
            QByteArray line = m_pending.left(end);
            m_pending.remove(0, end + 1);
            if (line.endsWith('\r'))
                line.chop(1);
            return line;
        }
        searched = m_pending.size();
        // This blocks with no deadline until data or end arrives, so it never sees a time-out.
        if (readChunk(m_pending, QDeadlineTimer::Forever) == Read::end) {
            if (m_pending.isEmpty())
                return std::nullopt;
            // What follows the last line feed comes back as a final line. m_pending is emptied, so
            // the next call returns none.
            QByteArray last = std::exchange(m_pending, {});
            if (last.endsWith('\r'))
                last.chop(1);
            return last;
        }
    }
}

void ChildProcess::closeOutput()
{
    if (m_output >= 0) {
        close(m_output);
        m_output = -1;
    }
}

bool ChildProcess::hasExited() const
{
    const pid_t pid = m_pid.load();
    if (pid == 0)
        return false;
    // WNOWAIT looks at the exit without collecting it, so the pid stays reserved for signalGroup()
    // and reap().
    return m_reaped.load() || exitInfo(pid, WNOHANG | WNOWAIT).has_value();
}

bool ChildProcess::waitForExit(QDeadlineTimer deadline) const
{
    if (m_pid.load() == 0)
        return false;
    // The output has usually just closed, so the exit follows at once: look
    // often at first, then less often.
    auto pause = std::chrono::milliseconds(1);
    while (!hasExited()) {
        if (deadline.hasExpired())
            return false;
        const auto left = std::chrono::milliseconds(deadline.isForever() ? pause.count() : deadline.remainingTime());
        std::this_thread::sleep_for(std::min(pause, left));
        // The pauses double from 1 ms up to a 20 ms cap: 1, 2, 4, 8, 16, 20, 20 and so on. With a
        // finite deadline, each pause is also cut to the time left.
        pause = std::min(pause * 2, std::chrono::milliseconds(20));
    }
    return true;
}

void ChildProcess::signalGroup(int signal) const
{
    // Until the leader is collected its id cannot be reused, so the group is
    // still the one it leads.
    const pid_t pid = m_pid.load();
    if (pid != 0 && !m_reaped.load())
        kill(-pid, signal);
}

Termination ChildProcess::reap()
{
    const pid_t pid = m_pid.load();
    if (pid == 0 || m_reaped.load())
        throw std::logic_error("a child process is collected once, after it started");
    // This blocks until the child exits, then collects it.
    const auto info = exitInfo(pid, 0);
    if (!info)
        throw std::system_error(errno, std::generic_category(), "collecting a tool's exit status");
    m_reaped.store(true);
    // CLD_EXITED carries the exit status. Any other code, such as a child killed or one that
    // dumped core, is reported with the signal number that si_status holds.
    if (info->si_code == CLD_EXITED)
        return {Termination::Reason::exit, info->si_status};
    return {Termination::Reason::uncaughtSignal, info->si_status};
}

} // namespace quillmere
