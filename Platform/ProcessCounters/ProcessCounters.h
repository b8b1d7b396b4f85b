#pragma once

#include "Platform/ProcessCounters/ProcListing.h"
#include "Platform/SystemRoot/SystemRoot.h"

#include <QByteArray>
#include <QString>

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace quillmere {

// What the kernel has counted for one process since it started.
struct ProcessCounts {
    pid_t pid = 0;
    // The process's short name, as "comm" holds it.
    QByteArray name;
    // A thread of the kernel's own, which runs no executable.
    bool kernelThread = false;
    // When the process started, in clock ticks after boot: a pid whose start
    // time changed between two readings names another process.
    std::uint64_t startTime = 0;
    // Processor time of all its threads, user and system, in clock ticks.
    std::uint64_t cpuTicks = 0;
    // Times its threads gave up the processor to wait for something, summed
    // over the threads there are now: each such wait ends in a wake-up.
    std::uint64_t voluntarySwitches = 0;
    // When the counts were read, in seconds on the counters' clock.
    double readAt = 0;
    // Where the program's code and stack begin in its memory (0 when not ours
    // to see). A process that runs another program keeps its pid and start
    // time, but with address-space randomisation not these.
    std::uint64_t codeStart = 0;
    std::uint64_t stackStart = 0;
    friend bool operator==(const ProcessCounts&, const ProcessCounts&) = default;
};

// The kernel's per-process counters, read in-process from Linux's own files
// under the system root:
//   proc/<pid>/stat                 name, kind, start time, user and system
//                                   ticks, threads, code and stack start
//   proc/<pid>/status               "voluntary_ctxt_switches:" of the main thread
//   proc/<pid>/task/<tid>/status    the same of each thread, when there are several
//   proc/<pid>/schedstat            how long the main thread has run
//   proc/<pid>/task/<tid>/schedstat the same of each other thread
// With the root "/" this reads the live machine. Each process's counts carry
// the moment they were read: on a busy machine reading every process can take
// long enough that one moment for all would misstate their rates.
//
// Reading these files costs mostly system calls, each dear on a virtual
// machine, so readAll() keeps files open for the next call and reads them
// again in place: an open file of the kernel's stays bound to its process,
// reads nothing once that process has ended, and so never reads a newcomer
// that took over its pid. But each kept file that has been read holds a page
// of kernel memory (its text buffer) until it is closed, charged to this
// program though its own resident size does not show it; so the files kept
// are those read reading after reading:
//   - every thread's "schedstat", read every time: a thread that has not run
//     since it was last read has not given up the processor either, so of a
//     process none of whose threads has run (most of them, most of the time)
//     only these are read;
//   - a process's "stat" and "status", while it runs: kept after a reading in
//     which it ran, closed after one in which it did not, opened again (and
//     its start time checked, lest they be a newcomer's) when it next runs;
//   - another thread's "status", once it has run in two readings in a row,
//     and from then on while the thread lasts.
// At most 2048 files (8 MB of the kernel's) and a quarter of the open-file
// limit are kept, so that other users of files never run short. A process
// listed but gone by the time it is read costs one failed opening; the proc
// folder, opened once a reading, lists in one call.
// Owns those files: one per thread at a time, moved but not copied.
class ProcessCounters {
public:
    // Seconds on a clock that stands still while the machine sleeps, as the
    // processes' own processor time does.
    using Clock = std::function<double()>;
    static double monotonicSeconds();

    explicit ProcessCounters(SystemRoot root, Clock clock = monotonicSeconds);
    ~ProcessCounters();
    ProcessCounters(ProcessCounters&&) noexcept;
    ProcessCounters& operator=(ProcessCounters&&) noexcept;

    // Every process that could be read, lowest pid first. A process that ends
    // while it is read is left out; empty when "proc" cannot be listed.
    std::vector<ProcessCounts> readAll();

    // The counters of one process; none when it has ended or its files do not
    // read as the kernel writes them.
    std::optional<ProcessCounts> read(pid_t pid) const;

    // How many files readAll() keeps open at most.
    std::size_t keptFilesLimit() const;
    // The open-file limit at which readAll() keeps as many files as it ever
    // does: a program that samples often raises its own soft limit to this.
    static std::size_t openFilesWanted();

private:
    struct Files;
    struct Thread;
    struct Read;
    struct Kept;
    // The counters of pid from its open files, its threads' found below the
    // open proc folder. What was read of it before (earlier, whose threads'
    // runtimes readRuntimes() has just read) spares reading the switches of
    // threads that have not run since, and gives up their open files; at most
    // room more files of new threads are kept open. Threads are listed with
    // listing; kernel says the folder is the kernel's process table.
    std::optional<Read> read(int folder, pid_t pid, const Files& files, Read* earlier, std::size_t room,
                             ProcListing& listing, bool kernel) const;
    static Files open(int folder, pid_t pid);
    // Opens a process's "stat" and "status" into files; closes them.
    static void openLarger(int folder, pid_t pid, Files& files);
    static void closeLarger(Files& files);
    // Reads the runtime of each thread of a process read before into
    // m_runtimes; true when each is known and none has changed.
    bool readRuntimes(int folder, const Kept& process);

    SystemRoot m_root;
    Clock m_clock;
    // The rooted "proc" folder, joined once: every file read lies below it.
    QString m_proc;
    // The files of the processes the last readAll() read, lowest pid first.
    std::vector<Kept> m_kept;
    // The runtimes readRuntimes() read last, by thread.
    std::vector<std::optional<std::uint64_t>> m_runtimes;
    std::size_t m_keptFilesLimit = 0;
    // Lists processes and threads; its buffer grows to a whole listing once.
    ProcListing m_listing;
    // Whether the proc folder is the kernel's, learnt at its first opening.
    std::optional<bool> m_kernelFolder;
};

} // namespace quillmere
