/*
 * Checks ProcListing::numbers, which lists the numbered entries of an open folder in ascending
 * order, and isKernels, which tells the real /proc from an ordinary folder. One test fills a
 * temporary folder with many names. The other reads the live /proc while a second thread is kept
 * alive on purpose.
 */
#include "Platform/ProcessCounters/ProcListing.h"
#include "Platform/SystemRoot/FileDescriptor.h"

#include "TestSupport/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>

using namespace quillmere;

namespace {
namespace QUILLMERE_UNIT_ID {

// O_DIRECTORY makes open fail on anything but a folder. The result, possibly -1, goes into a
// FileDescriptor unchecked.
FileDescriptor openFolder(const QString& path)
{
    return FileDescriptor(::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}

TEST(ProcListing, ListsEveryNumberedEntryHoweverManyAndOnlyThose)
{
    QTemporaryDir folder;
    // Far more entries than one call of the first buffer takes.
    std::vector<pid_t> expected;
    // 1500 empty files, even numbers from 3000 down to 2.
    for (pid_t number = 3000; number > 0; number -= 2) {
        test::writeFile(folder.filePath(QString::number(number)), {});
        expected.push_back(number);
    }
    // Built descending, so reversed to the ascending order numbers() returns.
    std::reverse(expected.begin(), expected.end());
    // Zero, negative, mixed, overflowing and named entries, none of which may be listed.
    for (const char* other : {"self", "0", "-4", "12a", "a12", "99999999999", "thread-self"})
        test::writeFile(folder.filePath(other), {});
    ASSERT_TRUE(QDir(folder.path()).mkdir("4711"));
    // A folder counts like a file. upper_bound keeps the expected list ascending.
    expected.insert(std::upper_bound(expected.begin(), expected.end(), 4711), 4711);

    ProcListing listing;
    // Twice: the second with the buffer grown by the first.
    for (const char* round : {"first", "second"}) {
        SCOPED_TRACE(round);
        const FileDescriptor opened = openFolder(folder.path());
        EXPECT_EQ(listing.numbers(opened.get(), false), expected);
    }
    EXPECT_FALSE(ProcListing::isKernels(openFolder(folder.path()).get()));
    // An invalid descriptor gives nothing rather than an empty list.
    EXPECT_EQ(listing.numbers(-1, false), std::nullopt);
    // A file is no folder to list.
    const FileDescriptor file(::open(QFile::encodeName(folder.filePath("self")).constData(), O_RDONLY | O_CLOEXEC));
    EXPECT_EQ(listing.numbers(file.get(), false), std::nullopt);
}

TEST(ProcListing, ListsTheLiveProcessesAndThreadsInOneCall)
{
    // A thread that waits until told, so that it is listed while it lives.
    std::mutex lock;
    std::condition_variable told;
    bool done = false;
    pid_t threadId = 0;
    // The waiter publishes its kernel thread id under the lock, then blocks until done, so it is
    // alive while /proc is listed.
    std::thread waiter([&] {
        std::unique_lock hold(lock);
        threadId = pid_t(::syscall(SYS_gettid));
        told.notify_all();
        told.wait(hold, [&] { return done; });
    });
    {
        std::unique_lock hold(lock);
        // Waiting for the id means the listings below never run before the thread exists.
        told.wait(hold, [&] { return threadId != 0; });
    }

    ProcListing listing;
    const FileDescriptor proc = openFolder("/proc");
    ASSERT_TRUE(ProcListing::isKernels(proc.get()));
    const auto processes = listing.numbers(proc.get(), true);
    ASSERT_TRUE(processes);
    EXPECT_TRUE(std::binary_search(processes->begin(), processes->end(), ::getpid()));
    EXPECT_TRUE(std::is_sorted(processes->begin(), processes->end()));
    // Threads other than a process's first are not listed as processes.
    EXPECT_FALSE(std::binary_search(processes->begin(), processes->end(), threadId));

    // The temporary descriptor lives until the end of the full statement, so it stays open through
    // the call.
    const auto threads = listing.numbers(openFolder("/proc/self/task").get(), true);
    ASSERT_TRUE(threads);
    EXPECT_TRUE(std::binary_search(threads->begin(), threads->end(), ::getpid()));
    EXPECT_TRUE(std::binary_search(threads->begin(), threads->end(), threadId));

    {
        const std::lock_guard hold(lock);
        done = true;
    }
    told.notify_all();
    waiter.join();
    // After join, the thread's task entry is gone from a fresh listing.
    const auto after = listing.numbers(openFolder("/proc/self/task").get(), true);
    ASSERT_TRUE(after);
    EXPECT_FALSE(std::binary_search(after->begin(), after->end(), threadId));
}

} // namespace QUILLMERE_UNIT_ID
} // namespace
