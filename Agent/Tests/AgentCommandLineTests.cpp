/*
 * Runs the built agent as a child process through AgentRun to check how its command line picks a
 * mode, and what each mode prints and returns. agentMode is called directly on argument lists. The
 * other tests start the executable, parse its standard output as JSON with parsed, and search its
 * error stream for messages. The two service tests start it without arguments and follow its log.
 * On a root without a battery it must stay running and create no database. In a bundle of its own
 * it must store a reading, then end with status 0 once a new executable is renamed over its own.
 */
#include "AgentCommandLine.h"
#include "AgentRun.h"

#include "QuillmereStorage/BatteryStore.h"

#include "TestSupport/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstdio>
#include <limits>

using namespace quillmere;
namespace {
namespace QUILLMERE_UNIT_ID {

using test::AgentRun;
using test::Finished;
using test::simulatedMac;

namespace {

nlohmann::json parsed(const QByteArray& out)
{
    // The third argument false turns off exceptions, so malformed output gives a discarded value
    // instead of throwing. The is_object checks then fail and print the raw output.
    return nlohmann::json::parse(out.toStdString(), nullptr, false);
}

} // namespace

TEST(AgentCommandLine, TheFirstModeInOrderOfPrecedenceWins)
{
    struct Case {
        QStringList arguments;
        AgentMode mode;
    };
    // Precedence runs diagnostics, then reading, then check, then service. All three flags give
    // diagnostics, and a stray word before --check does not stop it. The last case shows that only
    // the exact spelling counts: a longer word, one dash, capitals or a value after '=' all fall
    // back to service.
    const Case cases[] = {
        {{}, AgentMode::service},
        {{"--check", "--reading", "--diagnostics"}, AgentMode::diagnostics},
        {{"--check", "--reading"}, AgentMode::reading},
        {{"x", "--check"}, AgentMode::check},
        {{"--checks", "-check", "--CHECK", "--check=1"}, AgentMode::service},
    };
    for (const auto& c : cases) {
        // Labels a failure with the case's arguments joined by spaces.
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        EXPECT_EQ(agentMode(c.arguments), c.mode);
    }
}

TEST(AgentCommandLine, DiagnosticsAndReadingNeedNoContainer)
{
    // A bundle without the app group's key has no container.
    AgentRun agent;
    const QString bundle = agent.home.filePath(QStringLiteral("Other.app/Contents"));
    ASSERT_TRUE(QDir().mkpath(bundle + QStringLiteral("/MacOS")));
    // The plist carries only a version string. Its 9.8 coming back as the report's "app" field
    // shows that diagnostics read the copied bundle's Info.plist.
    test::writeFile(bundle + QStringLiteral("/Info.plist"),
                    "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>CFBundleShortVersionString</key>"
                    "<string>9.8</string></dict></plist>");
    const QString program = bundle + QStringLiteral("/MacOS/QuillmereAgent");
    ASSERT_TRUE(QFile::copy(QStringLiteral(QUILLMERE_AGENT), program));

    const Finished diagnostics = agent.run({"--check", "--reading", "--diagnostics"}, simulatedMac, program);
    EXPECT_EQ(diagnostics.status, 0);
    // Diagnostics succeed without a container, and the report ends in a closing brace and a
    // newline.
    const auto report = parsed(diagnostics.out);
    ASSERT_TRUE(report.is_object()) << diagnostics.out.toStdString();
    EXPECT_EQ(report.value("app", ""), "9.8");
    EXPECT_TRUE(diagnostics.out.endsWith("}\n"));

    const Finished reading = agent.run({"--check", "--reading"}, simulatedMac, program);
    EXPECT_EQ(reading.status, 0);
    const auto snapshot = parsed(reading.out);
    ASSERT_TRUE(snapshot.is_object());
    // 64 is the simulated Mac's charge, and a reading lists at most 8 processes.
    EXPECT_EQ(snapshot["battery"]["chargePercent"], 64) << reading.out.toStdString();
    EXPECT_LE(snapshot["processes"].size(), 8u);

    // Only --check needs the container. It exits with 1, prints nothing on standard output, and
    // names the missing key in its error.
    const Finished check = agent.run({"--check"}, simulatedMac, program);
    EXPECT_EQ(check.status, 1);
    EXPECT_TRUE(check.out.isEmpty());
    EXPECT_TRUE(check.err.contains("QuillmereAgent: No shared container: No QuillmereAppGroup in Info.plist\n"))
        << check.err.toStdString();
}

TEST(AgentCommandLine, CheckPrintsFourSortedTextsWithoutNeedingABattery)
{
    AgentRun agent;
    QTemporaryDir desktop; // a Mac root without a battery
    // Only SystemVersion.plist is copied from the simulated Mac, so the folder passes as a Mac
    // root with nothing else of the simulated machine.
    test::writeFile(desktop.filePath(QStringLiteral("System/Library/CoreServices/SystemVersion.plist")),
                    test::readFile(simulatedMac + QStringLiteral("/System/Library/CoreServices/SystemVersion.plist")));
    const Finished check = agent.run({"--check"}, desktop.path());
    EXPECT_EQ(check.status, 0) << check.err.toStdString();
    // The exact text: keys in alphabetical order, two-space indent, a closing newline. With no
    // settings.json the language falls back to en and settingsFile reads missing.
    const QByteArray expected = "{\n"
                                "  \"appGroup\": \"group.app.quillmere\",\n"
                                "  \"container\": \""
                                + agent.container().toUtf8()
                                + "\",\n"
                                  "  \"language\": \"en\",\n"
                                  "  \"settingsFile\": \"missing\"\n"
                                  "}\n";
    EXPECT_EQ(check.out, expected);

    // Once settings.json exists, its language wins and settingsFile turns to present.
    test::writeFile(agent.container() + QStringLiteral("/settings.json"), R"({"language": "ar"})");
    const auto withSettings = parsed(agent.run({"--check"}, desktop.path()).out);
    EXPECT_EQ(withSettings["settingsFile"], "present");
    EXPECT_EQ(withSettings["language"], "ar");
}

TEST(AgentCommandLine, WithoutABatteryTheServiceStaysIdleAndCreatesNoDatabase)
{
    AgentRun agent;
    QTemporaryDir desktop;
    test::writeFile(desktop.filePath(QStringLiteral("System/Library/CoreServices/SystemVersion.plist")),
                    test::readFile(simulatedMac + QStringLiteral("/System/Library/CoreServices/SystemVersion.plist")));
    QProcess process;
    process.setProcessEnvironment(agent.environment(desktop.path()));
    process.start(QStringLiteral(QUILLMERE_AGENT), {});
    ASSERT_TRUE(process.waitForStarted());
    // The agent has got far enough to find no battery once it logs this line; the wait allows up
    // to 20 seconds for a slow start.
    EXPECT_TRUE(test::waitUntil([&] { return process.readAllStandardError().contains("No battery: nothing to record"); },
                                std::chrono::seconds(20)));
    // waitForFinished returning false after 1.5 s, with the state still Running, shows the service
    // idles rather than exits.
    EXPECT_FALSE(process.waitForFinished(1500));
    EXPECT_EQ(process.state(), QProcess::Running);
    EXPECT_FALSE(QFile::exists(agent.container() + QStringLiteral("/Quillmere.sqlite")));
    // Killed, since this service never ends on its own.
    process.kill();
    process.waitForFinished();
}

TEST(AgentService, RecordsAndEndsWhenItsExecutableIsReplaced)
{
    AgentRun agent;
    // A bundle of its own, so that replacing its executable leaves the build's alone.
    QTemporaryDir bundles;
    const QFileInfo built(QStringLiteral(QUILLMERE_AGENT));
    const QString contents = bundles.filePath(QStringLiteral("Quillmere.app/Contents"));
    const QString executable = contents + QStringLiteral("/MacOS/QuillmereAgent");
    ASSERT_TRUE(QDir().mkpath(contents + QStringLiteral("/MacOS")));
    // The build's Info.plist sits one folder above the built executable and is copied beside the
    // bundle's own copy of the agent.
    ASSERT_TRUE(QFile::copy(built.dir().filePath(QStringLiteral("../Info.plist")), contents + QStringLiteral("/Info.plist")));
    ASSERT_TRUE(QFile::copy(built.filePath(), executable));

    QProcess process;
    process.setProcessEnvironment(agent.environment(simulatedMac));
    process.start(executable, {});
    ASSERT_TRUE(process.waitForStarted());
    QByteArray log;
    // The whole log is gathered, not only the latest chunk, so the later check for "replaced on
    // disk" can see it.
    ASSERT_TRUE(test::waitUntil(
        [&] {
            log += process.readAllStandardError();
            return log.contains("stored");
        },
        std::chrono::seconds(60)))
        << log.toStdString();
    {
        const auto store = BatteryStore::open(agent.container() + QStringLiteral("/Quillmere.sqlite"));
        // From time 0 up to the largest 64-bit value, that is, the whole history.
        const std::vector<ReadingRecord> readings = store->readings(0, std::numeric_limits<std::int64_t>::max());
        ASSERT_FALSE(readings.empty());
        EXPECT_EQ(readings.back().charge, 64); // the simulated Mac's battery
    }

    // An update writes the new executable beside the old one and renames it over.
    const QString update = executable + QStringLiteral(".new");
    ASSERT_TRUE(QFile::copy(built.filePath(), update));
    // A rename over the running file, as an update does it. The agent must notice and end with
    // status 0.
    ASSERT_EQ(std::rename(QFile::encodeName(update).constData(), QFile::encodeName(executable).constData()), 0);

    ASSERT_TRUE(process.waitForFinished(100'000)) << "still running a minute and more after the replacement";
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0);
    EXPECT_TRUE((log + process.readAllStandardError()).contains("replaced on disk"));
}
} // namespace QUILLMERE_UNIT_ID
} // namespace
