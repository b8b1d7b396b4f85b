/*
 * Checks the systemd user unit for the agent as written by two writers: the installer shell script
 * and SystemdUnit in the application. The script runs as a child process with --write-only and an
 * XDG_CONFIG_HOME inside a temporary folder, and it prints the path of the unit it wrote, which
 * the tests then read. The first test compares the restart lines of both units. The second builds
 * a bundle with an awkward path, checks the quoting in the script's unit and has systemd-analyze
 * verify it. The third checks that a path holding a quote is refused before any unit folder is
 * created.
 */
#include "Platform/ServiceManagement/SystemdUnit.h"
#include "TestSupport/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace quillmere;

namespace {
namespace QUILLMERE_UNIT_ID {

namespace {

// Result of one child process. status stays -1 unless the process exited normally, so a crash
// never reads as an exit code of 0 or 1.
struct Ran {
    int status = -1;
    QByteArray out;
    QByteArray err;
};

Ran runIn(const QString& folder, const QString& program, const QStringList& arguments,
          const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment())
{
    QProcess process;
    process.setWorkingDirectory(folder);
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    // EXPECT rather than ASSERT: an ASSERT cannot return from a function that returns a value, so
    // a timeout is recorded and the caller's own checks still run.
    EXPECT_TRUE(process.waitForFinished(60'000));
    // An exit code means something only after a normal exit, so a crash is mapped to -1, which no
    // caller expects.
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1, process.readAllStandardOutput(),
            process.readAllStandardError()};
}

// The lines of a unit that say when systemd starts the program again.
QStringList restartPolicy(const QString& unit)
{
    // Keeps every line that begins with "Restart" or "StartLimit", in the order found, exactly as
    // written. Any difference in spelling or order between two units therefore shows up in the
    // comparison.
    QStringList lines;
    for (const QString& line : unit.split(QLatin1Char('\n'))) {
        if (line.startsWith(QStringLiteral("Restart")) || line.startsWith(QStringLiteral("StartLimit")))
            lines << line;
    }
    return lines;
}

} // namespace

// The installer script and the application both write the agent's unit: the
// agent's exits mean the same to systemd whichever of the two wrote it.
TEST(ServiceUnit, TheInstallerAndTheApplicationRestartTheAgentAlike)
{
    QTemporaryDir work;
    ASSERT_TRUE(work.isValid());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The script writes under $XDG_CONFIG_HOME, so the unit lands in the temporary folder and not
    // in the user's own configuration.
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), work.filePath(QStringLiteral("config")));
    // QUILLMERE_AGENT is the built agent's path. Two folders up from the folder holding it is the
    // bundle, when the agent sits in Contents/MacOS as the second test lays it out.
    const QString bundle = QFileInfo(QStringLiteral(QUILLMERE_AGENT)).absolutePath() + QStringLiteral("/../..");
    const Ran installed = runIn(work.path(), test::sourcePath(QStringLiteral("scripts/install-agent-service.sh")),
                                {QStringLiteral("--write-only"), bundle}, environment);
    // On failure, the script's standard error is printed with the assertion.
    ASSERT_EQ(installed.status, 0) << installed.err.toStdString();
    // The script prints the written unit's path; trimmed() drops its line end before the file is
    // read.
    const QStringList fromScript
        = restartPolicy(QString::fromUtf8(test::readFile(QString::fromUtf8(installed.out.trimmed()))));

    // The application's unit for the same agent path. Only its restart lines are compared, so
    // other lines such as ExecStart may differ between the two writers.
    const QStringList fromApplication = restartPolicy(
        SystemdUnit {QStringLiteral("agent"), QStringLiteral(QUILLMERE_AGENT), true, {}}.text());
    EXPECT_EQ(fromApplication, fromScript);
    // Equality alone would also pass if both units lacked the line. This check pins that exit
    // status 3 appears in the script's unit, and through the equality above in the application's
    // unit too.
    EXPECT_TRUE(fromScript.contains(QStringLiteral("RestartPreventExitStatus=3"))) << fromScript.join(' ').toStdString();
}

// A bundle whose path holds a space, a "%" and a "$", named relative to where
// the installer is called from, gives a unit that systemd reads as meant.
TEST(ServiceUnit, QuotesAndEscapesTheBundlePathAndTheSystemRoot)
{
    const QString analyze = QStandardPaths::findExecutable(QStringLiteral("systemd-analyze"));
    // The unit counts as correct only once systemd's own parser accepts it, so the test is skipped
    // where that parser is not installed.
    if (analyze.isEmpty())
        GTEST_SKIP() << "No systemd-analyze here";

    QTemporaryDir work;
    ASSERT_TRUE(work.isValid());
    // The folder above the agent's folder, which holds Library/LaunchAgents with the description
    // the script reads.
    const QString built = QFileInfo(QStringLiteral(QUILLMERE_AGENT)).absolutePath() + QStringLiteral("/..");
    const QString bundle = work.filePath(QStringLiteral("My Apps/100% Quillmere$.app"));
    const QString description = QStringLiteral("Contents/Library/LaunchAgents/app.quillmere.Quillmere.tracker.plist");
    // The bundle gets only what the script reads: the agent at Contents/MacOS/QuillmereAgent and
    // the launch-agent description copied from the build.
    ASSERT_TRUE(QDir().mkpath(bundle + QStringLiteral("/Contents/MacOS")));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(bundle + QLatin1Char('/') + description).path()));
    ASSERT_TRUE(QFile::copy(built + QStringLiteral("/Library/LaunchAgents/app.quillmere.Quillmere.tracker.plist"),
                            bundle + QLatin1Char('/') + description));
    ASSERT_TRUE(QFile::copy(QStringLiteral(QUILLMERE_AGENT), bundle + QStringLiteral("/Contents/MacOS/QuillmereAgent")));
    // The system root holds a space, a "%" and double quotes, each of which needs quoting or
    // escaping inside a unit value.
    const QString root = work.filePath(QStringLiteral("root 50% \"simulated\""));
    ASSERT_TRUE(QDir().mkpath(root));

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), work.filePath(QStringLiteral("config")));
    // The root is given relative, like the bundle path below. Both are resolved against the
    // script's working folder, which is why both expected lines begin with work.path().
    environment.insert(QStringLiteral("QUILLMERE_SYSTEM_ROOT"), QStringLiteral("root 50% \"simulated\""));
    const Ran installed = runIn(work.path(), test::sourcePath(QStringLiteral("scripts/install-agent-service.sh")),
                                {QStringLiteral("--write-only"), QStringLiteral("My Apps/100% Quillmere$.app")},
                                environment);
    ASSERT_EQ(installed.status, 0) << installed.err.toStdString();
    const QString unit = QString::fromUtf8(installed.out.trimmed());
    // The unit is written under $XDG_CONFIG_HOME/systemd/user.
    EXPECT_EQ(unit, work.filePath(QStringLiteral("config/systemd/user/app.quillmere.Quillmere.tracker.service")));

    const QByteArray text = test::readFile(unit);
    // In ExecStart the whole path is double-quoted because of the space, and "%" is doubled
    // because systemd expands %-specifiers. The expected line keeps "$" as written.
    EXPECT_TRUE(text.contains("ExecStart=\"" + work.path().toUtf8()
                              + "/My Apps/100%% Quillmere$.app/Contents/MacOS/QuillmereAgent\"\n"))
        << text.toStdString();
    // In Environment= the whole assignment is quoted, "%" is doubled and the inner double quotes
    // are escaped with backslashes. The value is the root after it has been made absolute.
    EXPECT_TRUE(text.contains("Environment=\"QUILLMERE_SYSTEM_ROOT=" + work.path().toUtf8()
                              + "/root 50%% \\\"simulated\\\"\"\n"))
        << text.toStdString();
    // Start-up failures stop after a few tries; a second agent is not restarted.
    EXPECT_TRUE(text.contains("StartLimitBurst=5\n"));
    EXPECT_TRUE(text.contains("RestartPreventExitStatus=3\n"));

    // systemd-analyze verify parses the unit the way systemd would load it.
    const Ran verified = runIn(work.path(), analyze, {QStringLiteral("verify"), unit});
    EXPECT_EQ(verified.status, 0) << verified.err.toStdString();
    // A warning can leave the exit status at 0, so standard error is also searched for the unit's
    // suffix.
    EXPECT_FALSE(verified.err.contains(".service")) << verified.err.toStdString();
}

// A bundle named "it's.app" holds a single quote. The script must exit with status 1, print its
// message and write nothing.
TEST(ServiceUnit, RefusesAPathSystemdCannotRun)
{
    QTemporaryDir work;
    ASSERT_TRUE(work.isValid());
    const QString built = QFileInfo(QStringLiteral(QUILLMERE_AGENT)).absolutePath() + QStringLiteral("/..");
    const QString bundle = work.filePath(QStringLiteral("it's.app"));
    ASSERT_TRUE(QDir().mkpath(bundle + QStringLiteral("/Contents/MacOS")));
    ASSERT_TRUE(QDir().mkpath(bundle + QStringLiteral("/Contents/Library/LaunchAgents")));
    ASSERT_TRUE(QFile::copy(built + QStringLiteral("/Library/LaunchAgents/app.quillmere.Quillmere.tracker.plist"),
                            bundle + QStringLiteral("/Contents/Library/LaunchAgents/app.quillmere.Quillmere.tracker.plist")));
    ASSERT_TRUE(QFile::copy(QStringLiteral(QUILLMERE_AGENT), bundle + QStringLiteral("/Contents/MacOS/QuillmereAgent")));

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), work.filePath(QStringLiteral("config")));
    // Removed so that only the bundle path can cause the refusal.
    environment.remove(QStringLiteral("QUILLMERE_SYSTEM_ROOT"));
    const Ran refused = runIn(work.path(), test::sourcePath(QStringLiteral("scripts/install-agent-service.sh")),
                              {QStringLiteral("--write-only"), bundle}, environment);
    EXPECT_EQ(refused.status, 1);
    EXPECT_TRUE(refused.err.contains("systemd cannot run a program whose path holds quotes")) << refused.err.toStdString();
    // The refusal comes before the script creates the unit folder under the configuration home.
    EXPECT_FALSE(QFileInfo::exists(work.filePath(QStringLiteral("config/systemd/user"))));
}
} // namespace QUILLMERE_UNIT_ID
} // namespace
