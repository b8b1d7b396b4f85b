#pragma once

#include "Platform/SystemRoot/SystemRoot.h"

#include <sys/types.h>

#include <cstdint>

namespace quillmere {

// The process calls the readers make about another process, by its pid, read
// from the process table under the system root:
//   proc/<pid>/exe          a symbolic link whose target is the executable's path
//   proc/<pid>/comm         the process's short name and a line feed
//   proc/<pid>/responsible  the decimal pid of the process responsible for it
// The first two are Linux's own files, so with the root "/" this reads the live
// machine. The third is ours: only a simulated Mac (or a test) writes it, for
// the services that run on behalf of an app; elsewhere no process names one.
//
// This is the one place the readers learn these facts of other processes: the
// process samplers, the sleep blockers and the process-memory reader all ask it.
//
// Each call is shaped like the platform's own: a buffer the caller owns, a
// length as the result, and a failure that gives nothing. Holds only its system
// root; any thread may use it.
class ProcessTable {
public:
    explicit ProcessTable(SystemRoot root);

    // As proc_pidpath: writes the executable's path and a terminating zero
    // byte into buffer and returns the path's length in bytes; returns 0 and
    // leaves the buffer as it was when the pid has no readable link, or when the
    // path and its zero byte do not fit in size bytes.
    int pidPath(pid_t pid, char* buffer, std::uint32_t size) const;

    // As proc_name: writes the process's short name (without its line feed),
    // cut to size - 1 bytes, and a zero byte into buffer and returns the number
    // of name bytes written; returns 0 when the name cannot be read or is empty.
    int name(pid_t pid, char* buffer, std::uint32_t size) const;

    // As responsibility_get_pid_responsible_for_pid: the pid of the process
    // responsible for pid, or -1 when none is known.
    pid_t responsiblePid(pid_t pid) const;

    // This program's pid as the machine being read knows it: the process that
    // "proc/self" links to under the root, which with the root "/" is this very
    // process and on a simulated Mac its recorded stand-in; without such a link
    // (a fixture), this very process. Every reader that leaves this program out
    // asks here, so that they all agree on which process it is.
    pid_t ownPid() const;

private:
    QString entry(pid_t pid, const char* file) const;

    SystemRoot m_root;
    // The rooted "proc" folder, joined once: every pid's files lie below it.
    QString m_proc;
};

} // namespace quillmere
