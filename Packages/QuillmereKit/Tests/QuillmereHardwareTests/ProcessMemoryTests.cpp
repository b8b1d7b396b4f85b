/*
 * Checks ProcessMemory::read against /proc trees written under temporary directories, against the
 * Platform/SimulatedMac tree and against this machine. writeProcesses turns each FakeProcess into
 * status, smaps_rollup, exe, comm and responsible entries, and readMemory reads the tree through a
 * SystemRoot shared by ProcessMemoryFacts and ProcessTable. The expected lists keep only the
 * running user's processes other than the program itself, each with private dirty plus swap memory
 * in bytes, its exe path or else its name. A process whose responsible process exists takes that
 * process's path but stays its own entry.
 */
#include "QuillmereHardware/ProcessMemory.h"

#include "TestSupport/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

using namespace quillmere;

namespace quillmere::ProcessMemory {
// Lets gtest print a Process as path and bytes in failure messages; it is found by
// argument-dependent lookup because it lives in the type's namespace.
void PrintTo(const Process& process, std::ostream* out)
{
    *out << process.path.toStdString() << " " << process.bytes;
}
} // namespace quillmere::ProcessMemory

namespace {
namespace QUILLMERE_UNIT_ID {

namespace {

// One /proc/<pid> entry; the sentinel values named beside the fields leave a file out, so
// unreadable processes can be tested.
struct FakeProcess {
    int pid;
    int uid;
    const char* exe;        // nullptr: no link
    const char* comm;       // nullptr: no file
    int dirtyKilobytes;     // -1: no smaps_rollup
    int swapKilobytes;
    // Written to a "responsible" file as a pid; the reader takes that process's path when the pid
    // exists.
    int responsible;        // 0: none
};

// A machine whose own program is pid 500 of user 501.
void writeProcesses(const QTemporaryDir& root, const std::vector<FakeProcess>& processes)
{
    QDir(root.path()).mkpath("proc");
    // The relative link target "500" marks pid 500 as the program's own process.
    QFile::link(QStringLiteral("500"), root.filePath("proc/self"));
    for (const FakeProcess& p : processes) {
        const QString folder = root.filePath(QStringLiteral("proc/") + QString::number(p.pid) + u'/');
        const QByteArray uid = QByteArray::number(p.uid);
        // The Uid line repeats the uid four times, as the Linux status format lists real,
        // effective, saved and filesystem ids.
        test::writeFile(folder + "status", "Name:\tx\nPid:\t" + QByteArray::number(p.pid) + "\nUid:\t" + uid + "\t"
                                               + uid + "\t" + uid + "\t" + uid + "\n");
        if (p.dirtyKilobytes >= 0)
            test::writeFile(folder + "smaps_rollup", "Rss: 9999 kB\nPrivate_Clean: 777 kB\nPrivate_Dirty: "
                                                         + QByteArray::number(p.dirtyKilobytes) + " kB\nSwap: "
                                                         + QByteArray::number(p.swapKilobytes) + " kB\n");
        if (p.exe)
            QFile::link(QString::fromUtf8(p.exe), folder + "exe");
        if (p.comm)
            test::writeFile(folder + "comm", QByteArray(p.comm) + "\n");
        if (p.responsible)
            test::writeFile(folder + "responsible", QByteArray::number(p.responsible) + "\n");
    }
}

// The process memory of the machine under root, read as the readers do.
std::vector<ProcessMemory::Process> readMemory(const QString& root)
{
    // Both readers take the same root, so the process table and the memory facts describe one
    // tree.
    const SystemRoot system(root);
    return ProcessMemory::read(ProcessMemoryFacts(system), ProcessTable(system));
}

const char* const webContent =
    "/System/Library/Frameworks/WebKit.framework/Versions/A/XPCServices/com.apple.WebKit.WebContent.xpc/Contents/MacOS/com.apple.WebKit.WebContent";

} // namespace

TEST(ProcessMemory, ListsTheUsersProcessesWithTheirFootprints)
{
    QTemporaryDir root;
    // Pids 1 and 704 belong to other users, 500 is the program itself, and 700, 701 and 703 have
    // no footprint, no smaps_rollup, or neither path nor name.
    writeProcesses(root, {
        {1, 0, "/sbin/launchd", "launchd", 4096, 0, 0},                       // another user
        {500, 501, "/Applications/Quillmere.app/Contents/MacOS/Quillmere", "Quillmere", 2048, 0, 0}, // this program
        {610, 501, "/Applications/Safari.app/Contents/MacOS/Safari", "Safari", 300, 20, 0},
        {611, 501, webContent, "com.apple.WebKi", 900, 100, 610},              // Safari's service
        {612, 501, webContent, "com.apple.WebKi", 50, 0, 500},                 // our own service: still listed
        {613, 501, webContent, "com.apple.WebKi", 60, 0, 0},                   // no responsible app
        {614, 501, webContent, "com.apple.WebKi", 70, 0, 9999},                // a responsible app that is gone
        {700, 501, "/usr/libexec/zero", "zero", 0, 0, 0},                      // holds no memory
        {701, 501, "/usr/libexec/sealed", "sealed", -1, 0, 0},                 // cannot be inspected
        {702, 501, nullptr, "helper", 10, 0, 0},                               // no path: its name
        {703, 501, nullptr, nullptr, 10, 0, 0},                                // neither path nor name
        {704, 502, "/Applications/Other.app/Contents/MacOS/Other", "Other", 10, 0, 0}, // another user
    });
    // Traced: pid 610 is 300 + 20 = 320 kB, pid 611 is 900 + 100 = 1000 kB under pid 610's path,
    // and pid 612 is 50 kB under the program's path; the order follows pids 610, 611, 612, 613,
    // 614, 702.
    const std::vector<ProcessMemory::Process> expected {
        {"/Applications/Safari.app/Contents/MacOS/Safari", 320 * 1024},
        {"/Applications/Safari.app/Contents/MacOS/Safari", 1000 * 1024},
        {"/Applications/Quillmere.app/Contents/MacOS/Quillmere", 50 * 1024},
        {webContent, 60 * 1024},
        {webContent, 70 * 1024},
        {"helper", 10 * 1024},
    };
    EXPECT_EQ(readMemory(root.path()), expected);
}

// Without proc/self the reader falls back to this test process's own pid and uid, so the tree is
// written with getpid and getuid.
TEST(ProcessMemory, WithoutASelfLinkThisProcessIsTheProgram)
{
    QTemporaryDir root;
    const int uid = static_cast<int>(::getuid());
    const int own = static_cast<int>(::getpid());
    writeProcesses(root, {{own, uid, "/usr/bin/me", "me", 10, 0, 0}, {own + 1, uid, "/usr/bin/other", "other", 10, 0, 0}});
    // writeProcesses always creates the link, so it is removed afterwards.
    QFile::remove(root.filePath("proc/self"));
    EXPECT_EQ(readMemory(root.path()),
              (std::vector<ProcessMemory::Process> {{"/usr/bin/other", 10 * 1024}}));
}

TEST(ProcessMemory, ReadsTheSimulatedMac)
{
    const auto processes = readMemory(test::sourcePath("Platform/SimulatedMac"));
    QStringList paths;
    for (const auto& process : processes)
        paths << process.path;
    // Not kernel_task, launchd, powerd, logd, the printer helper, the shell or
    // mds_stores (root), WindowServer or coreaudiod (their own users), not the
    // app itself (pid 1404), not the idle metadata worker; Safari's web content
    // is Safari's, while Safari's history service, which no app is responsible
    // for, keeps its own path.
    EXPECT_EQ(paths, (QStringList {
                         "/System/Library/CoreServices/loginwindow.app/Contents/MacOS/loginwindow",
                         "/System/Library/CoreServices/SystemUIServer.app/Contents/MacOS/SystemUIServer",
                         "/System/Library/CoreServices/NotificationCenter.app/Contents/MacOS/NotificationCenter",
                         "/usr/libexec/sharingd",
                         "/usr/sbin/universalaccessd",
                         "/Library/PrintBridge/printbridge-agent",
                         "/Applications/Cloudnest.app/Contents/MacOS/CloudnestSync",
                         "/Applications/Clipdeck.app/Contents/Library/LoginItems/ClipdeckHelper.app/Contents/MacOS/ClipdeckHelper",
                         "/System/Library/PrivateFrameworks/SafariShared.framework/Versions/A/XPCServices/"
                         "com.apple.Safari.History.xpc/Contents/MacOS/com.apple.Safari.History",
                         "/System/Library/CoreServices/Finder.app/Contents/MacOS/Finder",
                         "/System/Library/CoreServices/Dock.app/Contents/MacOS/Dock",
                         "/Applications/Safari.app/Contents/MacOS/Safari",
                         "/Applications/Safari.app/Contents/MacOS/Safari",
                         "/System/Applications/Mail.app/Contents/MacOS/Mail",
                         "/System/Applications/Utilities/Terminal.app/Contents/MacOS/Terminal",
                         "/Applications/Quillmere.app/Contents/MacOS/QuillmereAgent",
                         "/System/Applications/Music.app/Contents/MacOS/Music",
                         "/Applications/Slack.app/Contents/MacOS/Slack",
                         "/Applications/Slack.app/Contents/Frameworks/Slack Helper (Renderer).app/Contents/MacOS/Slack Helper (Renderer)",
                         "/bin/zsh",
                         "/Applications/Xcode.app/Contents/MacOS/Xcode",
                         "/Applications/Tunewell.app/Contents/MacOS/Tunewell",
                         "/Applications/Tunewell.app/Contents/MacOS/TunewellAgent",
                     }));
    // The web content's footprint: its private dirty and swapped memory.
    ASSERT_EQ(processes.size(), 23u);
    // Entry 12 is the second one with pid-610-style app path, the attributed web content; 851968 +
    // 59392 = 911360 kB times 1024 gives its bytes, and the size assertion keeps the index in
    // range.
    EXPECT_EQ(processes[12].bytes, (851968u + 59392u) * 1024);
}

TEST(ProcessMemory, ReadsThisMachinesProcesses)
{
    // The contents of a real machine vary, so only the rules are checked: at least one process,
    // every footprint above zero and every path non-empty.
    const auto processes = readMemory("/");
    ASSERT_FALSE(processes.empty()); // at least the test runner that started us
    for (const auto& process : processes) {
        EXPECT_GT(process.bytes, 0u) << process.path.toStdString();
        EXPECT_FALSE(process.path.isEmpty());
    }
}
} // namespace QUILLMERE_UNIT_ID
} // namespace
