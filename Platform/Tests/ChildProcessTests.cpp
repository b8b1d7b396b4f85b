#include "Platform/Process/ChildProcess.h"

#include <QDeadlineTimer>

#include <gtest/gtest.h>

#include <signal.h>

using namespace quillmere;

namespace {
namespace QUILLMERE_UNIT_ID {

namespace {

ChildProcess shell(const char* script)
{
    return ChildProcess(SystemRoot(), QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QLatin1String(script)},
                        ChildProcess::Input::written);
}

} // namespace

// More than a socket's buffer holds goes in whole, and the input then ends.
TEST(ChildProcess, WritesInputTheChildReadsToItsEnd)
{
    ChildProcess child = shell("wc -c");
    child.start();
    const QByteArray input(3'000'000, 'q');
    EXPECT_TRUE(child.writeInput(input, QDeadlineTimer(30'000)));
    QByteArray output;
    EXPECT_TRUE(child.readOutput(output, QDeadlineTimer(30'000)));
    EXPECT_EQ(output.trimmed(), "3000000");
    EXPECT_EQ(child.reap(), (Termination {Termination::Reason::exit, 0}));
}

// A child that reads nothing neither blocks the writer past its deadline nor
// kills it with SIGPIPE once it has exited.
TEST(ChildProcess, WritingStopsAtTheDeadlineOrWhenTheChildIsGone)
{
    ChildProcess sleeping = shell("sleep 30");
    sleeping.start();
    EXPECT_FALSE(sleeping.writeInput(QByteArray(3'000'000, 'q'), QDeadlineTimer(200)));
    sleeping.signalGroup(SIGKILL);
    EXPECT_EQ(sleeping.reap().reason, Termination::Reason::uncaughtSignal);

    ChildProcess gone = shell("exit 3");
    gone.start();
    ASSERT_TRUE(gone.waitForExit(QDeadlineTimer(30'000)));
    EXPECT_TRUE(gone.writeInput(QByteArray(3'000'000, 'q'), QDeadlineTimer(30'000)));
    EXPECT_EQ(gone.reap(), (Termination {Termination::Reason::exit, 3}));
}

TEST(ChildProcess, StopsReadingPastTheLargestOutput)
{
    ChildProcess child = shell("head -c 5000000 /dev/zero");
    child.start();
    child.writeInput({}, QDeadlineTimer(30'000));
    QByteArray output;
    EXPECT_FALSE(child.readOutput(output, QDeadlineTimer(30'000), 100'000));
    EXPECT_GT(output.size(), 100'000);
    EXPECT_LT(output.size(), 1'000'000);
    child.signalGroup(SIGKILL);
    child.reap();
}
} // namespace QUILLMERE_UNIT_ID
} // namespace
