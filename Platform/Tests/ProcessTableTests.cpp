/*
 * Checks ProcessTable against a fake process table built under a temporary system root. Each
 * process is a proc/<pid> folder there: an exe symbolic link gives pidPath, a comm file gives
 * name, and a responsible file gives responsiblePid. The results are copied into caller buffers
 * with a closing zero byte, and a buffer too small for that leaves the path unwritten. ownPid
 * takes the number from the proc/self link when that is a positive pid, and otherwise falls back
 * to the current process. Two tests use the root "/" and compare the results with the live
 * machine.
 */
#include "Platform/ProcessTable/ProcessTable.h"

#include "TestSupport/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

#include <array>
#include <string>

using namespace quillmere;

namespace {
namespace QUILLMERE_UNIT_ID {

namespace {

// A system root holding a small process table.
class Table {
public:
    // A root over the temporary folder, so paths such as proc/<pid>/exe resolve inside it.
    SystemRoot root() const { return SystemRoot(m_folder.path()); }

    // Gives pid an exe link pointing at target. The target need not exist, because the tests only
    // read the link text.
    void link(pid_t pid, const QByteArray& target)
    {
        const QString folder = m_folder.filePath("proc/" + QString::number(pid));
        // The empty placeholder file makes the proc/<pid> folder exist before the link is created
        // in it.
        test::writeFile(folder + "/placeholder", {});
        // symlink returns 0 on success. ASSERT stops only this helper, so a failed link shows up
        // as a failure of the calling test.
        ASSERT_EQ(symlink(target.constData(), QFile::encodeName(folder + "/exe").constData()), 0);
    }
    // Writes one named file, such as comm or responsible, into the pid's folder.
    void write(pid_t pid, const char* file, const QByteArray& contents)
    {
        test::writeFile(m_folder.filePath("proc/" + QString::number(pid) + "/" + file), contents);
    }

private:
    QTemporaryDir m_folder;
};

// Reads the buffer as C text up to its first zero byte, so the buffer must hold one. The zeroed
// arrays below ensure that.
template <std::size_t size>
std::string text(const std::array<char, size>& buffer)
{
    return std::string(buffer.data());
}

} // namespace

TEST(ProcessTable, PidPathIsTheExecutablesLinkTarget)
{
    Table table;
    table.link(1187, "/Applications/Safari.app/Contents/MacOS/Safari");
    table.write(88, "comm", "no link here\n");
    const ProcessTable processes(table.root());

    std::array<char, 4096> buffer {};
    // 46 is the length of the link target, and the closing zero byte is not counted in it.
    EXPECT_EQ(processes.pidPath(1187, buffer.data(), buffer.size()), 46);
    EXPECT_EQ(text(buffer), "/Applications/Safari.app/Contents/MacOS/Safari");

    // A buffer too small for the path and its zero byte is left alone.
    std::array<char, 46> small {};
    small.fill('x');
    // The path needs 47 bytes, one more than this buffer holds, so nothing is copied and 0 is
    // returned.
    EXPECT_EQ(processes.pidPath(1187, small.data(), small.size()), 0);
    // The last byte is still 'x', which shows no zero byte or partial path was written.
    EXPECT_EQ(small.back(), 'x');

    std::array<char, 64> other {};
    // pid 88 has a comm file but no exe link, 404 has no folder and -1187 is negative. Each gives
    // 0.
    EXPECT_EQ(processes.pidPath(88, other.data(), other.size()), 0);
    EXPECT_EQ(processes.pidPath(404, other.data(), other.size()), 0);
    EXPECT_EQ(processes.pidPath(-1187, other.data(), other.size()), 0);
    // None of the failing calls wrote into the buffer, so it still reads as empty.
    EXPECT_EQ(text(other), "");
}

TEST(ProcessTable, NameIsTheShortNameWithoutItsLineFeedCutToFit)
{
    Table table;
    table.write(0, "comm", "kernel_task\n");
    // A comm holding only a line feed gives an empty name, and that counts as no name.
    table.write(5, "comm", "\n");
    const ProcessTable processes(table.root());

    std::array<char, 32> buffer {};
    EXPECT_EQ(processes.name(0, buffer.data(), buffer.size()), 11);
    EXPECT_EQ(text(buffer), "kernel_task");
    // A name is cut to fit, with room kept for its zero byte.
    std::array<char, 11> small {};
    small.fill('x');
    // With 11 bytes, 10 characters and the zero byte fit, so "kernel_task" is cut to "kernel_tas".
    EXPECT_EQ(processes.name(0, small.data(), small.size()), 10);
    EXPECT_EQ(text(small), "kernel_tas");
    std::array<char, 32> other {};
    EXPECT_EQ(processes.name(5, other.data(), other.size()), 0);
    // pid 6 has no folder at all.
    EXPECT_EQ(processes.name(6, other.data(), other.size()), 0);
}

TEST(ProcessTable, ResponsiblePidIsADecimalPidOrNone)
{
    struct Case {
        const char* name;
        const char* contents; // nullptr: no file
        pid_t expected;
    };
    // Only a positive decimal pid that fits is taken, with a trailing line feed allowed. Zero,
    // negatives, text and 4294967296, which is 2^32, all give -1.
    const Case cases[] = {
        {"a pid and a line feed", "1187\n", 1187},
        {"no file", nullptr, -1},
        {"empty", "", -1},
        {"not a number", "Safari\n", -1},
        {"zero", "0\n", -1},
        {"negative", "-4\n", -1},
        {"beyond 32 bits", "4294967296\n", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Table table;
        if (c.contents)
            table.write(1203, "responsible", c.contents);
        // A fresh Table per case keeps the responsible file of one case away from the next.
        EXPECT_EQ(ProcessTable(table.root()).responsiblePid(1203), c.expected);
    }
}

TEST(ProcessTable, ReadsTheLiveMachineUnderTheSlashRoot)
{
    const ProcessTable processes(SystemRoot("/"));
    std::array<char, 4096> own {};
    std::array<char, 4096> expected {};
    // readlink does not add a zero byte, so one byte is held back and the zeroed array closes the
    // text.
    ASSERT_GT(readlink("/proc/self/exe", expected.data(), expected.size() - 1), 0);
    EXPECT_GT(processes.pidPath(getpid(), own.data(), own.size()), 0);
    EXPECT_EQ(text(own), text(expected));
    std::array<char, 64> name {};
    EXPECT_GT(processes.name(getpid(), name.data(), name.size()), 0);
    // The live process is expected to report no responsible pid.
    EXPECT_EQ(processes.responsiblePid(getpid()), -1);
}

TEST(ProcessTable, OwnPidIsWhatProcSelfNamesWhenItIsAPid)
{
    struct Case {
        const char* name;
        const char* target; // none: no link
        // When true, ownPid must return 4242 from the link. Otherwise it must return getpid().
        bool named; // the link's pid counts, rather than this very process
    };
    const Case cases[] = {
        {"a pid", "4242", true},
        {"a path ending in a pid", "/proc/4242", true},
        {"no link", nullptr, false},
        {"a negative number", "-3", false},
        {"zero", "0", false},
        {"no number", "self", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir root;
        ASSERT_TRUE(QDir(root.path()).mkdir("proc"));
        if (c.target) {
            // proc/self is made a symbolic link whose text is the case's target, so ownPid reads
            // that text instead of the kernel's link.
            ASSERT_EQ(::symlink(c.target, QFile::encodeName(root.filePath("proc/self")).constData()), 0);
        }
        // Both "4242" and "/proc/4242" yield 4242, so the number is taken from the end of the link
        // text. "-3", "0", "self" or no link fall back to getpid().
        EXPECT_EQ(ProcessTable(SystemRoot(root.path())).ownPid(), c.named ? 4242 : ::getpid());
    }
    // On the live machine the link is the kernel's own.
    EXPECT_EQ(ProcessTable(SystemRoot("/")).ownPid(), ::getpid());
}
} // namespace QUILLMERE_UNIT_ID
} // namespace
