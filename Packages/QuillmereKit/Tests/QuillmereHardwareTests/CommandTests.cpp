#include "QuillmereHardware/Command.h"
#include "QuillmereHardware/HardwareError.h"
#include "QuillmereHardware/RunningProcess.h"

#include "Platform/Process/LaunchError.h"

#include "TestSupport/TestSupport.h"

#include <QElapsedTimer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <signal.h>

#include <cerrno>
#include <thread>

using namespace quillmere;
using namespace std::chrono_literals;

namespace {
namespace QUILLMERE_UNIT_ID {

namespace {

// A system root holding small fake tools, written as shell scripts.
class Tools {
public:
    SystemRoot root() const { return SystemRoot(m_folder.path()); }

    // Writes the tool at its system path (such as "/usr/bin/fake") under the root.
    void add(const QString& path, const QByteArray& body)
    {
        test::writeScript(m_folder.path() + path, "#!/bin/sh\n" + body + "\n");
    }

private:
    QTemporaryDir m_folder;
};

// The detail of the HardwareError that running the tool throws; empty when it throws none.
QString failureOf(const Command& command, const QString& path, double timeout)
{
    try {
        command.run(path, {}, timeout);
    } catch (const HardwareError& error) {
        EXPECT_EQ(error.kind(), HardwareError::Kind::commandFailed);
        return error.description();
    }
    return {};
}

bool processExists(pid_t pid)
{
    return kill(pid, 0) == 0 || errno != ESRCH;
}

} // namespace

TEST(Command, ReturnsStandardOutputOfTheTool)
{
    Tools tools;
    tools.add("/usr/bin/silent", "exit 0");
    tools.add("/usr/bin/complains", "echo 'something went wrong' >&2\nexit 0");
    tools.add("/usr/bin/slowly", "sleep 0.2\nprintf 'done'");
    tools.add("/usr/bin/echoes", "for word in \"$@\"; do echo \"[$word]\"; done");
    const Command command(tools.root());

    EXPECT_EQ(command.run("/usr/bin/silent", {}, 5), QByteArray());
    EXPECT_EQ(command.run("/usr/bin/complains", {}, 5), QByteArray());
    EXPECT_EQ(command.run("/usr/bin/slowly", {}, 5), "done");
    // The arguments reach the tool unchanged: no shell splits or expands them.
    EXPECT_EQ(command.run("/usr/bin/echoes", {"-g", "two words", "$(touch x)", "*", ""}, 5),
              "[-g]\n[two words]\n[$(touch x)]\n[*]\n[]\n");
    EXPECT_FALSE(QFile::exists(tools.root().path("/x")));
}

TEST(Command, SeveralMegabytesArriveWhole)
{
    Tools tools;
    tools.add("/usr/bin/chatty", "seq 1 700000");
    QByteArray expected;
    for (int i = 1; i <= 700000; ++i)
        expected += QByteArray::number(i) + '\n';
    ASSERT_GT(expected.size(), 4 * 1024 * 1024);
    EXPECT_EQ(Command(tools.root()).run("/usr/bin/chatty", {}, 30), expected);
}

TEST(Command, AFailingToolGivesCommandFailedWithItsStatus)
{
    Tools tools;
    tools.add("/usr/bin/fails", "echo partial\nexit 1");
    tools.add("/usr/sbin/fails3", "exit 3");
    tools.add("/usr/bin/crashes", "kill -SEGV $$");
    const Command command(tools.root());
    EXPECT_EQ(failureOf(command, "/usr/bin/fails", 5), "Command failed: /usr/bin/fails exited with 1");
    EXPECT_EQ(failureOf(command, "/usr/sbin/fails3", 5), "Command failed: /usr/sbin/fails3 exited with 3");
    EXPECT_EQ(failureOf(command, "/usr/bin/crashes", 5), "Command failed: /usr/bin/crashes exited with 11");
}

TEST(Command, AToolThatCannotStartThrowsTheLaunchError)
{
    Tools tools;
    test::writeFile(tools.root().path("/usr/bin/plain"), "not a program");
    const Command command(tools.root());
    struct Case {
        const char* path;
        int code;
    };
    for (const Case& c : {Case {"/usr/bin/missing", ENOENT}, Case {"/usr/bin/plain", EACCES}}) {
        SCOPED_TRACE(c.path);
        try {
            command.run(c.path, {}, 5);
            ADD_FAILURE() << "no error";
        } catch (const LaunchError& error) {
            EXPECT_EQ(error.path(), c.path);
            EXPECT_EQ(error.code(), c.code);
            // The text names the tool's own path, never the folder standing for the root.
            EXPECT_TRUE(error.description().startsWith(QString("Cannot launch ") + c.path + ": "));
            EXPECT_FALSE(error.description().contains(tools.root().folder()));
        }
    }
}

TEST(Command, AToolRunningPastItsTimeOutIsTerminated)
{
    Tools tools;
    tools.add("/usr/bin/hangs", "echo started\nsleep 30");
    QElapsedTimer clock;
    clock.start();
    // A grace far longer than the bound below: ending within it shows the tool
    // ended at the terminate request, not at the kill after the grace.
    EXPECT_EQ(failureOf(Command(tools.root(), 60s), "/usr/bin/hangs", 1),
              "Command failed: /usr/bin/hangs exited with 15");
    EXPECT_GE(clock.elapsed(), 950);
    EXPECT_LT(clock.elapsed(), 30'000);
}

TEST(Command, AToolIgnoringTheTerminateRequestIsKilledAfterTheGrace)
{
    Tools tools;
    // The ignored signal is inherited by the sleeps too.
    tools.add("/usr/bin/stubborn", "trap '' TERM\nwhile :; do sleep 0.1; done");
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(failureOf(Command(tools.root(), 300ms), "/usr/bin/stubborn", 0.5),
              "Command failed: /usr/bin/stubborn exited with 9");
    EXPECT_GE(clock.elapsed(), 750);
}

TEST(Command, AToolThatExitsZeroWithinTheGraceGivesItsOutput)
{
    Tools tools;
    struct Case {
        const char* path;
        QByteArray body;
        QByteArray output;
    };
    const Case cases[] = {
        // Ignores the request and finishes its work (the sleep ignores it too).
        {"/usr/bin/ignores", "trap '' TERM\necho partial\nsleep 1\necho done\nexit 0", "partial\ndone\n"},
        // Takes the request as its cue to finish.
        {"/usr/bin/finishes", "trap 'echo bye; exit 0' TERM\necho working\nsleep 30 &\nwait", "working\nbye\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        tools.add(c.path, c.body);
        EXPECT_EQ(Command(tools.root(), 60s).run(c.path, {}, 0.3), c.output);
    }
}

TEST(Command, OutputHeldOpenByWhatTheToolStartedDoesNotBlock)
{
    Tools tools;
    // The tool exits at once, but what it left behind keeps its output open.
    tools.add("/usr/bin/leaves-child", "sleep 60 &\necho parent done\nexit 0");
    // Out of the tool's group, the leftover is beyond reach: the call still returns.
    tools.add("/usr/bin/leaves-session", "setsid sleep 40 &\nexit 0");
    const Command command(tools.root(), 300ms);
    // Time enough for the tool itself to end first, even on a busy machine:
    // only what it left behind may still hold the output when the time is up.
    constexpr double timeout = 3;
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(failureOf(command, "/usr/bin/leaves-child", timeout),
              "Command failed: /usr/bin/leaves-child exited with 15");
    EXPECT_LT(clock.elapsed(), 30'000);
    clock.restart();
    EXPECT_EQ(failureOf(command, "/usr/bin/leaves-session", timeout),
              "Command failed: /usr/bin/leaves-session exited with 9");
    EXPECT_LT(clock.elapsed(), 30'000);
}

TEST(RunningProcess, StreamsLinesUntilStopped)
{
    Tools tools;
    tools.add("/usr/bin/top", "i=0\nwhile :; do i=$((i+1)); echo \"line $i\"; sleep 0.05; done");
    auto process = std::make_shared<RunningProcess>(tools.root(), "/usr/bin/top", QStringList {"-l", "0"});
    EXPECT_EQ(process->pid(), 0);
    process->stop(); // before start: nothing to end
    ProcessLines lines = process->start();
    EXPECT_GT(process->pid(), 0);

    std::atomic<int> count = 0;
    QStringList received;
    std::thread reader([&] {
        while (const auto line = lines.nextLine()) {
            received << *line;
            ++count;
        }
    });
    EXPECT_TRUE(test::waitUntil([&] { return count.load() >= 3; }));
    process->stop(); // from another thread than the reader's
    reader.join();   // the lines end once the tool is gone
    ASSERT_GE(received.size(), 3);
    EXPECT_EQ(received.mid(0, 3), QStringList({"line 1", "line 2", "line 3"}));
    process->stop(); // after the end: nothing happens
}

TEST(RunningProcess, GivesEveryLineOfAToolThatEnds)
{
    Tools tools;
    tools.add("/usr/bin/short", "printf 'one\\r\\n\\nthree\\nlast'");
    RunningProcess process(tools.root(), "/usr/bin/short", {});
    ProcessLines lines = process.start();
    QStringList received;
    while (const auto line = lines.nextLine())
        received << *line;
    EXPECT_EQ(received, QStringList({"one", "", "three", "last"}));
    EXPECT_EQ(lines.nextLine(), std::nullopt);
    process.stop();
}

TEST(RunningProcess, AMissingToolThrowsTheLaunchError)
{
    Tools tools;
    RunningProcess process(tools.root(), "/usr/bin/top", {});
    EXPECT_THROW(process.start(), LaunchError);
    process.stop();
}

TEST(RunningProcess, DroppingItLeavesTheToolRunningAndCollectsItLater)
{
    Tools tools;
    tools.add("/usr/bin/lingers", "exec sleep 30");
    pid_t pid = 0;
    {
        RunningProcess process(tools.root(), "/usr/bin/lingers", {});
        process.start();
        pid = process.pid();
    }
    ASSERT_GT(pid, 0);
    EXPECT_EQ(kill(pid, 0), 0);
    kill(pid, SIGKILL);
    // Collected once it has ended, not left a zombie.
    EXPECT_TRUE(test::waitUntil([&] { return !processExists(pid); }));
}
} // namespace QUILLMERE_UNIT_ID
} // namespace
