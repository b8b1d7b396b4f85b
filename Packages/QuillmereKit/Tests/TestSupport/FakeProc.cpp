/*
 * Writes a process table under a test's root folder in the kernel's formats. It covers the
 * processors' ticks in proc/stat and, for each process, its stat, comm, status, optional
 * schedstat, per-thread task folders and exe link. Writing a process again overwrites its files in
 * place. When a thread or process goes, its files are first emptied and only then removed, so a
 * reader holding one open reads nothing rather than the old values.
 */
#include "TestSupport/FakeProc.h"

#include "TestSupport/TestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>

#include <gtest/gtest.h>

#include <unistd.h>

namespace quillmere::test {
namespace {

// Widens to qulonglong to pick QByteArray::number's unsigned 64-bit overload.
QByteArray number(std::uint64_t value)
{
    return QByteArray::number(static_cast<qulonglong>(value));
}

// The thread index picks whose voluntary switches are shown, and must be below threadSwitches'
// size, which is also the thread count given.
QByteArray status(const FakeProc::Process& process, std::size_t thread)
{
    return "Name:\t" + process.name + "\nState:\tS (sleeping)\nTgid:\t" + QByteArray::number(process.pid)
        + "\nUid:\t0\t0\t0\t0\nThreads:\t" + QByteArray::number(qsizetype(process.threadSwitches.size()))
        + "\nvoluntary_ctxt_switches:\t" + number(process.threadSwitches[thread])
        + "\nnonvoluntary_ctxt_switches:\t7\n";
}

// Removes the folder of a process or thread that ended. Its files read nothing
// any more, as the kernel's do, before they go: a reader that keeps one open
// must not take it for the process or thread still there.
void end(const QString& folder)
{
    // Every file is emptied before the folder is removed, so that a descriptor still open on it
    // reads nothing.
    QDirIterator files(folder, QDir::Files | QDir::NoSymLinks, QDirIterator::Subdirectories);
    while (files.hasNext())
        writeFile(files.next(), {});
    QDir(folder).removeRecursively();
}

} // namespace

FakeProc::FakeProc(QString rootFolder)
    : m_proc(rootFolder + QStringLiteral("/proc"))
{
}

void FakeProc::setProcessorTicks(int processors, std::uint64_t ticksEach) const
{
    // A quarter of each processor's ticks go to user time and the rest to the fourth, idle field.
    // For example, 2 processors of 1000 ticks give 250 and 750 per processor, and 500 and 1500 on
    // the summed "cpu" line.
    const std::uint64_t user = ticksEach / 4;
    const QByteArray times = number(user) + " 0 0 " + number(ticksEach - user) + " 0 0 0 0 0 0\n";
    QByteArray text = "cpu  " + number(user * processors) + " 0 0 " + number((ticksEach - user) * processors)
        + " 0 0 0 0 0 0\n";
    for (int i = 0; i < processors; ++i)
        text += "cpu" + QByteArray::number(i) + " " + times;
    text += "intr 1 0 0\nctxt 900\nbtime 1765350842\nprocesses 4000\n";
    writeFile(m_proc + QStringLiteral("/stat"), text);
}

void FakeProc::write(const Process& process) const
{
    const QString folder = m_proc + u'/' + QString::number(process.pid);
    // symlink fails on an existing path, so an earlier exe link is removed first, including for a
    // process that now has none.
    QFile::remove(folder + QStringLiteral("/exe"));
    const qsizetype threads = qsizetype(process.threadSwitches.size());
    // The flags field differs for a process without an executable. The thread count comes from
    // threadSwitches.
    writeFile(folder + QStringLiteral("/stat"),
              QByteArray::number(process.pid) + " (" + process.name + ") S 1 " + QByteArray::number(process.pid)
                  + " 0 0 -1 " + (process.executable.isEmpty() ? "2129984" : "4194560") + " 120 0 0 0 "
                  + number(process.userTicks) + " " + number(process.systemTicks)
                  + " 0 0 20 0 " + QByteArray::number(threads) + " 0 " + number(process.startTime)
                  + " 8192000 300 18446744073709551615 " + number(process.codeStart) + " 1 0 0 0 0 0 0 0 0 0 0 0 17 3 0 0 0 0 0\n");
    writeFile(folder + QStringLiteral("/comm"), process.name + "\n");
    // A runtime of 0 removes any earlier schedstat, so a reader finds no such file.
    if (process.runtime > 0)
        writeFile(folder + QStringLiteral("/schedstat"), number(process.runtime) + " 2000 17\n");
    else
        QFile::remove(folder + QStringLiteral("/schedstat"));
    // The process's own status carries the main thread's switches.
    writeFile(folder + QStringLiteral("/status"), status(process, 0));

    // Each thread's files change in place; those of a thread that ended read
    // nothing any more, as the kernel's do, before they go.
    const QString tasks = folder + QStringLiteral("/task/");
    QStringList present;
    // Task folders are written only for several threads. With one thread, present stays empty and
    // the loop below ends every earlier task folder.
    if (threads > 1) {
        for (qsizetype i = 0; i < threads; ++i) {
            // Threads beyond threadIds count on from the pid by place: pid 40's third thread gets
            // 42.
            const QString thread = QString::number(std::size_t(i) < process.threadIds.size()
                                                       ? process.threadIds[std::size_t(i)]
                                                       : process.pid + pid_t(i));
            present << thread;
            writeFile(tasks + thread + QStringLiteral("/status"), status(process, std::size_t(i)));
            if (std::size_t(i) < process.threadRuntimes.size())
                writeFile(tasks + thread + QStringLiteral("/schedstat"),
                          number(process.threadRuntimes[std::size_t(i)]) + " 2000 17\n");
        }
    }
    // Any thread folder left from an earlier write but not written now is ended, its files emptied
    // and then removed.
    for (const QString& thread : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (present.contains(thread))
            continue;
        end(tasks + thread);
    }
    if (!process.executable.isEmpty()) {
        EXPECT_EQ(::symlink(process.executable.constData(), QFile::encodeName(folder + "/exe").constData()), 0);
    }
}

void FakeProc::remove(pid_t pid) const
{
    end(m_proc + u'/' + QString::number(pid));
}

void FakeProc::linkSelf(pid_t pid) const
{
    // The proc folder is created first, because symlink does not create missing folders.
    QDir().mkpath(m_proc);
    QFile::remove(m_proc + QStringLiteral("/self"));
    EXPECT_EQ(::symlink(QByteArray::number(pid).constData(), QFile::encodeName(m_proc + "/self").constData()), 0);
}

} // namespace quillmere::test
