#pragma once

#include "Platform/SystemRoot/SystemRoot.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QString>
#include <QStringList>

#include <sys/types.h>

#include <atomic>
#include <limits>
#include <optional>

namespace quillmere {

// How a child process ended.
struct Termination {
    enum class Reason { exit, uncaughtSignal };
    Reason reason = Reason::exit;
    // The exit status for an exit, the signal's number for an uncaught signal.
    int status = 0;
    friend bool operator==(const Termination&, const Termination&) = default;
};

// One system tool run as a child process: started directly with an argument
// list (no shell), at its path under the system root, with its standard output
// into a pipe, its standard error to /dev/null and standard input inherited
// (or, when asked for, fed by writeInput).
// The child leads a process group of its own, so that it can be ended together
// with anything it started.
//
// Reading (readOutput, readLine) belongs to one thread; hasExited and
// signalGroup may be called from any thread while it reads. The child is only
// collected (reaped) by reap() or the destructor, so its process id and group
// stay its own for the object's whole life.
class ChildProcess {
public:
    // Where the child's standard input comes from.
    enum class Input { inherited, written };

    // path: the tool's absolute path on the machine being read ("/usr/bin/top").
    ChildProcess(const SystemRoot& root, QString path, QStringList arguments, Input input = Input::inherited);
    // Closes the output pipe. Does not end a running child; a child still
    // running is collected in the background once it exits.
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Starts the child (once: a second call throws std::logic_error). Throws LaunchError (naming the tool's own path)
    // when it cannot be started.
    void start();

    // The child's process id (also its process group id); 0 before start().
    pid_t pid() const { return m_pid.load(); }

    // With Input::written: hands bytes to the child's standard input, then
    // ends it. True once all is written, or once the child stopped reading (what
    // it made of that shows in its output and exit); false when the deadline
    // passes first. Throws std::system_error on any other write error.
    bool writeInput(QByteArrayView bytes, QDeadlineTimer deadline);

    // Appends what the child writes to bytes until its output ends (true), the
    // deadline passes or bytes holds more than largest bytes (false). A read
    // error other than an interruption throws std::system_error.
    bool readOutput(QByteArray& bytes, QDeadlineTimer deadline,
                    qsizetype largest = std::numeric_limits<qsizetype>::max());

    // Blocks for the next line of output, without its "\n" (nor a "\r" before
    // it); none once the output has ended. A last line without "\n" is
    // returned too. Throws std::system_error on a read error.
    std::optional<QByteArray> readLine();

    // Stops reading: the pipe's read end is closed, so a tool that goes on
    // writing gets a broken pipe rather than blocking.
    void closeOutput();

    // Whether the child (the group's leader) has exited, without collecting it.
    bool hasExited() const;
    // Waits until the child has exited (true) or the deadline passes (false).
    bool waitForExit(QDeadlineTimer deadline) const;

    // Sends signal to the child's whole process group; nothing before start()
    // or after the child was collected.
    void signalGroup(int signal) const;

    // Waits for the child to exit and collects it: once, after start(). Throws
    // std::system_error when the child cannot be collected.
    Termination reap();

private:
    enum class Read { data, end, timeout };
    Read readChunk(QByteArray& into, QDeadlineTimer deadline);
    void closeInput();

    SystemRoot m_root;
    QString m_path;
    QStringList m_arguments;
    Input m_inputKind;
    int m_input = -1; // our end of the child's standard input, while it is written
    std::atomic<pid_t> m_pid = 0;
    std::atomic<bool> m_reaped = false;
    int m_output = -1;
    QByteArray m_pending; // read by readLine, not yet handed out
};

} // namespace quillmere
