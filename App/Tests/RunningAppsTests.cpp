/*
 * Tests RunningApps against a real child process: each test copies the sleep program into a
 * temporary X.app bundle with a written Info.plist, starts it and waits until RunningApps lists
 * it. The cases check which paths match the bundle, which processes are listed but not offered,
 * and that quit terminates the process and reports through its callback.
 */
#include "RunningApps.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

using namespace quillmere;

namespace {
namespace QUILLMERE_UNIT_ID {

namespace {

// Polls done while processing events in 10 ms slices for at most the given time, then returns a
// final check, so a condition met right at the deadline still counts.
bool spinUntil(const std::function<bool()>& done, int milliseconds = 10000)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < milliseconds)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

// Overwrites the bundle's Info.plist with the identifier and any extra keys in more, changing the
// bundle's identity while its process keeps running.
void writeInfo(const QString& bundle, const char* identifier, const char* more = "")
{
    QFile info(bundle + "/Contents/Info.plist");
    ASSERT_TRUE(info.open(QIODevice::WriteOnly));
    info.write(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                              "<key>CFBundleIdentifier</key><string>%1</string>%2</dict></plist>\n")
                   .arg(QString::fromLatin1(identifier), QString::fromLatin1(more))
                   .toUtf8());
}

// "X.app" with a copy of sleep as its program, running.
class RunningAppsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        bundle = dir.filePath("X.app");
        ASSERT_TRUE(QDir().mkpath(bundle + "/Contents/MacOS"));
        writeInfo(bundle, "com.example.x");
        ASSERT_TRUE(QFile::copy("/bin/sleep", bundle + "/Contents/MacOS/X"));
        child.start(bundle + "/Contents/MacOS/X", {"60"});
        ASSERT_TRUE(child.waitForStarted());
        // Setup waits until the child is seen, so every test starts with a listed process; passing
        // this test program's own pid keeps the child from being excluded as the program's own.
        const RunningApps apps("app.quillmere.Quillmere", ::getpid());
        ASSERT_TRUE(spinUntil([&] { return !apps.running(bundle).empty(); }));
    }

    void TearDown() override
    {
        if (child.state() != QProcess::NotRunning) {
            child.kill();
            child.waitForFinished();
        }
    }

    QTemporaryDir dir;
    QString bundle;
    QProcess child;
};

} // namespace

TEST_F(RunningAppsTest, FindsTheBundlesProcessesByTheirProgram)
{
    const RunningApps apps("app.quillmere.Quillmere", ::getpid());
    const std::vector<pid_t> expected {static_cast<pid_t>(child.processId())};
    struct Case {
        const char* name;
        std::optional<QString> path;
        bool found;
    };
    // Only the bundle path as written, or with a redundant dot, matches; a trailing slash, the
    // program inside the bundle, another bundle and no path find nothing, for both running and
    // find.
    const Case cases[] = {
        {"the bundle", bundle, true},
        {"a redundant dot", dir.path() + "/./X.app", true},
        {"a trailing slash", bundle + "/", false},
        {"the program itself", bundle + "/Contents/MacOS/X", false},
        {"another bundle", dir.filePath("Y.app"), false},
        {"no path", std::nullopt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(apps.running(c.path), c.found ? expected : std::vector<pid_t> {});
        EXPECT_EQ(apps.find(c.path), c.found ? expected : std::vector<pid_t> {});
    }
}

TEST_F(RunningAppsTest, NeverOffersItselfOrTheFileManager)
{
    // The same process seen as this program's own is never listed.
    const RunningApps asOwnProcess("app.quillmere.Quillmere", static_cast<pid_t>(child.processId()));
    EXPECT_TRUE(asOwnProcess.running(bundle).empty());

    // A bundle with our identifier, or the file manager's, is listed but never offered.
    // Nor is a background-only app.
    struct Case {
        const char* bundleIdentifier;
        const char* ownIdentifier;
        const char* more;
    };
    // Each bundle is listed by running but left out by find, and quit answers false at once
    // without ending the child, which is still running after all three cases.
    for (const Case& c : {Case {"com.example.x", "com.example.x", ""}, Case {"com.apple.finder", "ours", ""},
                          Case {"com.example.x", "ours", "<key>LSBackgroundOnly</key><string>YES</string>"}}) {
        SCOPED_TRACE(c.bundleIdentifier + std::string(c.more));
        // Rewriting the plist while the child runs changes only what RunningApps reads from the
        // bundle.
        writeInfo(bundle, c.bundleIdentifier, c.more);
        const RunningApps apps(c.ownIdentifier, ::getpid());
        EXPECT_EQ(apps.running(bundle).size(), 1u);
        EXPECT_TRUE(apps.find(bundle).empty());
        QObject context;
        std::optional<bool> result;
        apps.quit(bundle, &context, [&](bool ended) { result = ended; });
        EXPECT_EQ(result, false);
    }
    EXPECT_EQ(child.state(), QProcess::Running);
}

TEST_F(RunningAppsTest, QuitsWithTerminateAndWaits)
{
    const RunningApps apps("app.quillmere.Quillmere", ::getpid());
    QObject context;
    std::optional<bool> result;
    // quit answers asynchronously, so the test spins the event loop until the callback has run.
    apps.quit(bundle, &context, [&](bool ended) { result = ended; });
    ASSERT_TRUE(spinUntil([&] { return result.has_value(); }));
    EXPECT_EQ(result, true);
    // Qt may already have seen it end while the quit's polls ran.
    ASSERT_TRUE(child.state() == QProcess::NotRunning || child.waitForFinished(5000));
    EXPECT_EQ(child.exitStatus(), QProcess::CrashExit); // ended by the signal
    EXPECT_TRUE(apps.running(bundle).empty());

    // Nothing running: false at once.
    std::optional<bool> again;
    // With nothing running the callback runs before quit returns, so again is set without
    // spinning.
    apps.quit(bundle, &context, [&](bool ended) { again = ended; });
    EXPECT_EQ(again, false);
}
} // namespace QUILLMERE_UNIT_ID
} // namespace
