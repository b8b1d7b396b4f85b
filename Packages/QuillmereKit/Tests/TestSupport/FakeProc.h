#pragma once

#include <QByteArray>
#include <QString>

#include <sys/types.h>

#include <cstdint>
#include <vector>

namespace quillmere::test {

// A Linux process table under a test's system root, in the files and formats
// the kernel gives ("proc/stat", "proc/<pid>/stat", "status", "schedstat",
// "task", "exe", "comm"), to be changed between two readings.
class FakeProc {
public:
    struct Process {
        pid_t pid = 0;
        QByteArray name;
        std::uint64_t startTime = 0;
        std::uint64_t userTicks = 0;
        std::uint64_t systemTicks = 0;
        // Voluntary switches of each thread, the main thread first.
        std::vector<std::uint64_t> threadSwitches {0};
        // The "exe" link's target; empty: none, and a kernel thread.
        QByteArray executable;
        // Where its program's code begins, which moves when it runs another.
        std::uint64_t codeStart = 0;
        // Nanoseconds the main thread has run, for "schedstat"; 0: no such file.
        std::uint64_t runtime = 0;
        // Nanoseconds each thread has run, the main thread first, for each
        // "task/<tid>/schedstat" of a process of several threads; threads
        // beyond the list have none.
        std::vector<std::uint64_t> threadRuntimes {};
        // The threads' ids, the main thread's (the pid) first; beyond the
        // list, the pid counted on by the thread's place.
        std::vector<pid_t> threadIds {};
    };

    // The table under the system root folder.
    explicit FakeProc(QString rootFolder);

    // "proc/stat" for processors that have each ticked ticksEach times since
    // boot, a quarter of them busy.
    void setProcessorTicks(int processors, std::uint64_t ticksEach) const;
    // Writes a process's files, replacing what was there; the files of a
    // process written before change in place, as the kernel's do.
    void write(const Process& process) const;
    // Removes a process, as when it ends: its files, still open, read nothing.
    void remove(pid_t pid) const;
    // Makes "proc/self" name pid, as the process reading it.
    void linkSelf(pid_t pid) const;

private:
    QString m_proc;
};

} // namespace quillmere::test
