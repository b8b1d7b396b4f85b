#pragma once

#include "Platform/SystemRoot/FileDescriptor.h"

#include <QByteArray>
// Before the map below: it holds the hash of QString.
#include <QHashFunctions>
#include <QString>

#include <sys/types.h>

#include <mutex>
#include <optional>
#include <unordered_map>

namespace quillmere {

// Files read again and again (the kernel's "proc/meminfo", a battery's
// "charge_now" every minute), kept open between readings: opening, checking
// and closing a file costs four system calls more than reading it, each dear
// on a virtual machine.
//
// A file of the kernel's (under proc or sys) is read again in place: the
// kernel writes a fresh text for every read from its start, and a file whose
// device or process has gone reads nothing or fails from then on, never a
// newcomer's figures; such a file is opened again by its path. Any other file
// (a fixture standing in for the kernel's) can be replaced or removed while
// open: its path is checked to name the same file before each reading.
// Safe to use from any thread.
class KeptFiles {
public:
    // Files kept open at most; others are read afresh every time.
    static constexpr std::size_t largestCount = 256;

    // How a file kept open is known to still stand at its path.
    enum class Check {
        path, // by looking at the path before reading (a kernel file needs no look)
        vouched, // the caller has seen its folder unchanged since the file was last looked at
    };

    // What SystemFile::read gives for path.
    std::optional<QByteArray> read(const QString& path, qint64 maxBytes);

    // The same, and whether nothing at all stood at the path (as opposed to
    // a file that could not be read).
    struct Found {
        std::optional<QByteArray> contents;
        bool missing = false;
    };
    Found find(const QString& path, qint64 maxBytes, Check check);

    // How many files are open now.
    std::size_t openCount();

private:
    struct Kept {
        FileDescriptor file;
        // Whether the kernel writes the file: it is then read without a check.
        bool kernel = false;
        dev_t device = 0;
        ino_t inode = 0;
    };

    // The whole file from its start; none when it cannot be read or holds
    // more than maxBytes.
    static std::optional<QByteArray> readWhole(int file, qint64 maxBytes);
    // Whether a kept file still stands at its path and reads.
    static bool stillThere(const Kept& kept, const QByteArray& path);

    std::mutex m_lock;
    std::unordered_map<QString, Kept> m_kept;
};

} // namespace quillmere
