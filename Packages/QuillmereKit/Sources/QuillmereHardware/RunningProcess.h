#pragma once

#include "Platform/SystemRoot/SystemRoot.h"

#include <QString>
#include <QStringList>

#include <sys/types.h>

#include <memory>
#include <optional>

namespace quillmere {

class ChildProcess;

// The lines a running tool writes to its standard output, read as they come.
// One thread reads them; nextLine() blocks that thread until a line is there.
class ProcessLines {
public:
    ProcessLines(ProcessLines&&) noexcept;
    ProcessLines& operator=(ProcessLines&&) noexcept;
    ~ProcessLines();

    // The next line, decoded as UTF-8 (invalid sequences become U+FFFD) and
    // without its line terminator; empty lines are kept. None once the tool
    // has closed its output (it ended, or was stopped). Throws
    // std::system_error when the output cannot be read.
    std::optional<QString> nextLine();

private:
    friend class RunningProcess;
    explicit ProcessLines(std::shared_ptr<ChildProcess> child);
    std::shared_ptr<ChildProcess> m_child;
};

// A system tool kept running while its output is read line by line (the
// continuous process sampler's "top"). Started like Command::run starts a tool
// (no shell, at its path under the system root, standard error discarded, in
// a process group of its own), but with no time-out: the owner ends it with
// stop(). Owned by one owner (share it with std::shared_ptr); stop() may be
// called from another thread while the lines are read. Dropping the object
// (and its lines) does not end a running tool.
class RunningProcess {
public:
    // Prepares the tool; starts nothing.
    RunningProcess(const SystemRoot& root, QString path, QStringList arguments);
    ~RunningProcess();
    RunningProcess(const RunningProcess&) = delete;
    RunningProcess& operator=(const RunningProcess&) = delete;

    // Starts the tool (once) and returns its lines. Throws LaunchError when it
    // cannot be started.
    ProcessLines start();

    // The tool's process id, once start() has succeeded (0 before).
    pid_t pid() const;

    // Ends the tool with SIGTERM, sent to its process group, when it is still
    // running; does nothing before start() or once it has exited. The reader's
    // nextLine() then gives none as soon as the output closes.
    void stop();

private:
    std::shared_ptr<ChildProcess> m_child;
};

} // namespace quillmere
