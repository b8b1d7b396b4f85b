/*
 * Runs the built application as a child process, with fakes standing in for the system around it.
 * The child gets the simulated Mac system root, a temporary home and a private session bus. A fake
 * systemd manager, notification server and widget host answer on that bus. AppRun sets up the
 * environment and offers run(), which blocks until exit, and start(), whose process stop() later
 * kills. The tests judge the outcome from the fakes' recorded calls, notifications and reloads,
 * from files under the container, and from the log lines the application writes to stderr.
 */
#include "FakeNotificationServer.h"
#include "FakeSystemdManager.h"
#include "FakeWidgetHost.h"

#include "Platform/Notify/DBusNotificationCenter.h"
#include "QuillmereCore/AlertOutbox.h"
#include "QuillmereCore/AppcastRelease.h"
#include "QuillmereCore/SharedContainer.h"
#include "QuillmereCore/Signal.h"

#include "TestSupport/PrivateBus.h"
#include "TestSupport/TestSupport.h"

#include <QDBusConnectionInterface>
#include <QElapsedTimer>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace quillmere;

namespace {
namespace QUILLMERE_UNIT_ID {

namespace {

// The simulated Mac root, taken from the source tree, serves as QUILLMERE_SYSTEM_ROOT and as the
// system root of the test's own signal posters.
const QString simulatedMac = test::sourcePath(QStringLiteral("Platform/SimulatedMac"));
const QString unit = QStringLiteral("app.quillmere.Quillmere.tracker.service");

// status stays -1 unless a run fills it from the exit code.
struct Finished {
    int status = -1;
    QByteArray out;
    QByteArray err;
};

// The application run from the built bundle against the simulated Mac, with
// a home, a session bus and a service manager of its own.
class AppRun {
public:
    // The fake manager writes unit files under the temporary home's .config/systemd/user, where a
    // test reads the written unit back.
    AppRun()
        : manager(home.filePath(QStringLiteral(".config/systemd/user")))
    {
    }

    // The fake manager answers on the bus from now on.
    void serveManager() { EXPECT_TRUE(manager.serve(bus.connect())); }

    // The home, the data and config folders, the session bus and the update feed all point at this
    // run's own places. Logging goes to stderr at debug level, where the tests search it. The
    // locale is fixed to C so the compared texts do not depend on the machine's language settings.
    QProcessEnvironment environment(const QString& root = simulatedMac) const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), home.path());
        environment.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral(".config")));
        environment.insert(QStringLiteral("QUILLMERE_SYSTEM_ROOT"), root);
        // The start-up update check never reaches the real feed.
        environment.insert(UpdateFeed::addressVariable, updateFeed);
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.address());
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("app.quillmere.Quillmere.*.debug=true"));
        environment.insert(QStringLiteral("QT_FORCE_STDERR_LOGGING"), QStringLiteral("1"));
        environment.insert(QStringLiteral("LANG"), QStringLiteral("C"));
        environment.remove(QStringLiteral("LANGUAGE"));
        environment.remove(QStringLiteral("LC_ALL"));
        return environment;
    }

    // waitForStarted only confirms the launch. Ending the process is left to the caller, usually
    // through stop().
    void start(QProcess& process, const QStringList& arguments, const QString& program = QStringLiteral(QUILLMERE_APP)) const
    {
        process.setProcessEnvironment(environment());
        process.start(program, arguments);
        EXPECT_TRUE(process.waitForStarted());
    }

    // This waits up to 60 s on the test thread, and output is read only after the process ends.
    // The deliver test instead uses start() with waitUntil, because its fake must answer on this
    // thread.
    Finished run(const QStringList& arguments) const
    {
        QProcess process;
        start(process, arguments);
        EXPECT_TRUE(process.waitForFinished(60'000));
        return {process.exitCode(), process.readAllStandardOutput(), process.readAllStandardError()};
    }

    // Whether a running application owns its name on the test's bus.
    bool applicationRuns()
    {
        // The observer connection is opened on first use and then kept for later checks.
        if (!observer)
            observer = bus.connect();
        return observer->interface()->isServiceRegistered(QStringLiteral("app.quillmere.Quillmere"));
    }

    QString container() const { return home.filePath(QStringLiteral("data/group.app.quillmere")); }

    QTemporaryDir home;
    // Where the application looks for updates: none unless a test serves one.
    QString updateFeed;
    test::PrivateBus bus;
    std::optional<QDBusConnection> observer;
    test::FakeSystemdManager manager;
};

// Killing and then waiting reaps the child, so it does not outlive the test or keep the bus busy.
void stop(QProcess& process)
{
    process.kill();
    process.waitForFinished();
}

} // namespace

// The maintenance command unregisters and exits before anything else, also
// when "--deliver" comes with it.
TEST(AppProgram, UnregisterAgentPrintsTheOutcome)
{
    // Both argument lists must stop the unit and then disable its files. Each must also print the
    // outcome and remove the container.
    for (const QStringList& arguments : {QStringList {QStringLiteral("--unregister-agent")},
                                         QStringList {QStringLiteral("--deliver"), QStringLiteral("--unregister-agent")}}) {
        SCOPED_TRACE(arguments.join(' ').toStdString());
        AppRun app;
        app.serveManager();
        app.manager.setState(unit, QStringLiteral("enabled"));
        const Finished done = app.run(arguments);
        EXPECT_EQ(done.status, 0) << done.err.toStdString();
        EXPECT_EQ(done.out, QByteArray("Agent unregistered\n"));
        EXPECT_EQ(app.manager.calls(), QStringList({QStringLiteral("StopUnit ") + unit, QStringLiteral("DisableUnitFiles ") + unit}));
        EXPECT_FALSE(QFileInfo::exists(app.container()));
    }
}

TEST(AppProgram, UnregisterAgentFailsWithoutAServiceManager)
{
    // serveManager is not called, so nothing answers for the manager. The exit code is 1 and the
    // failure text goes to stdout, ending in a newline.
    AppRun app;
    const Finished done = app.run({QStringLiteral("--unregister-agent")});
    EXPECT_EQ(done.status, 1);
    EXPECT_TRUE(done.out.startsWith("Agent unregister failed: ")) << done.out.toStdString();
    EXPECT_TRUE(done.out.endsWith('\n'));
}

// With nothing in the outbox the mode lingers 1.5 s and quits, starting none
// of the services.
TEST(AppProgram, DeliverEndsByItself)
{
    AppRun app;
    app.serveManager();
    QElapsedTimer clock;
    clock.start();
    const Finished done = app.run({QStringLiteral("--deliver")});
    EXPECT_EQ(done.status, 0) << done.err.toStdString();
    // The measured time covers the 1.5 s linger.
    EXPECT_GE(clock.elapsed(), 1500);
    EXPECT_TRUE(app.manager.calls().isEmpty()) << app.manager.calls().join(' ').toStdString();
    EXPECT_FALSE(QFileInfo::exists(app.container() + QStringLiteral("/settings.json")));
}

TEST(AppProgram, AnOrdinaryStartRegistersTheAgentAndWritesTheSettings)
{
    AppRun app;
    app.serveManager();
    QProcess process;
    app.start(process, {});
    // The process is stopped before the assertions, so a failed wait still ends the child and its
    // stderr can be printed.
    const bool registered = test::waitUntil(
        [&] { return app.manager.calls().contains(QStringLiteral("StartUnit ") + unit); }, std::chrono::seconds(30));
    const bool settings = test::waitUntil(
        [&] { return QFileInfo::exists(app.container() + QStringLiteral("/settings.json")); }, std::chrono::seconds(10));
    stop(process);
    ASSERT_TRUE(registered) << process.readAllStandardError().toStdString();
    EXPECT_TRUE(settings);
    const QByteArray unitText = test::readFile(app.home.filePath(QStringLiteral(".config/systemd/user/") + unit));
    // The ExecStart path is quoted and points at the agent inside the built bundle.
    EXPECT_TRUE(unitText.contains("ExecStart=\"" QUILLMERE_BUNDLE "/Contents/MacOS/QuillmereAgent\"\n")) << unitText.toStdString();
    EXPECT_TRUE(unitText.contains("Environment=\"QUILLMERE_SYSTEM_ROOT=")) << unitText.toStdString();
}

// What the agent left in the outbox while the application was not running is
// shown at the start, oldest first; what it leaves later, at its "alerts"
// signal.
TEST(AppProgram, AnOrdinaryStartShowsTheWaitingAlertsAndTheSignalledOnes)
{
    AppRun app;
    app.serveManager();
    test::FakeNotificationServer server(app.bus, {QStringLiteral("body")});
    const SharedContainer container(app.container());
    // The clocks are fixed epoch seconds. The entry posted first carries the later time,
    // 1,700,000,100, yet the expected order shows "Battery low" first, so order follows the stored
    // time and not the order of posting.
    AlertOutbox(container, [] { return 1'700'000'100.0; }).post({QStringLiteral("High power draw"), QStringLiteral("Renderer"), std::nullopt});
    AlertOutbox(container, [] { return 1'700'000'000.0; }).post({QStringLiteral("Battery low"), QStringLiteral("10% left"), std::nullopt});

    QProcess process;
    app.start(process, {});
    const bool shown = test::waitUntil([&] { return server.notifications().size() == 2; }, std::chrono::seconds(30));
    // This entry arrives after the start and is shown only once the alerts signal is posted.
    AlertOutbox(container).post({QStringLiteral("Bad night"), QStringLiteral("Lost 12% asleep"), std::nullopt});
    DBusNotificationCenter signalCenter(SystemRoot(simulatedMac), app.bus.connect());
    post(Signal::alerts, signalCenter);
    const bool signalled = test::waitUntil([&] { return server.notifications().size() == 3; }, std::chrono::seconds(30));
    stop(process);
    ASSERT_TRUE(shown) << process.readAllStandardError().toStdString();
    EXPECT_TRUE(signalled);
    EXPECT_EQ(server.notifications(), (std::vector<test::Shown> {test::shown("Battery low", "10% left"),
                                                                 test::shown("High power draw", "Renderer"),
                                                                 test::shown("Bad night", "Lost 12% asleep")}));
    // Every shown alert leaves the outbox empty.
    EXPECT_TRUE(QDir(container.alertOutbox()).entryList(QDir::Files).isEmpty());
}

// Started by the agent to show its alerts, the application shows them and quits.
TEST(AppProgram, DeliverShowsTheAlertsAndEnds)
{
    // No manager is served here.
    AppRun app;
    test::FakeNotificationServer server(app.bus, {QStringLiteral("body")});
    AlertOutbox(SharedContainer(app.container())).post({QStringLiteral("Battery low"), QStringLiteral("10% left"), std::nullopt});
    // The fake answers on this thread: wait without blocking it.
    QProcess process;
    app.start(process, {QStringLiteral("--deliver")});
    const bool ended = test::waitUntil([&] { return process.state() == QProcess::NotRunning; }, std::chrono::seconds(30));
    if (!ended)
        stop(process);
    ASSERT_TRUE(ended);
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    EXPECT_EQ(server.notifications(), (std::vector<test::Shown> {test::shown("Battery low", "10% left")}));
}

// A bundle that names no app group has no container: the application runs
// idle, showing only the failure text, and registers nothing.
TEST(AppProgram, WithoutAContainerNothingStarts)
{
    // The bundle is copied elsewhere and its app-group key is renamed. The program then finds no
    // shared container, yet it still takes its bus name.
    AppRun app;
    app.serveManager();
    const QString bundle = app.home.filePath(QStringLiteral("Elsewhere.app"));
    const QString program = bundle + QStringLiteral("/Contents/MacOS/Quillmere");
    ASSERT_TRUE(QDir().mkpath(bundle + QStringLiteral("/Contents/MacOS")));
    ASSERT_TRUE(QFile::copy(QStringLiteral(QUILLMERE_APP), program));
    QByteArray info = test::readFile(QStringLiteral(QUILLMERE_BUNDLE "/Contents/Info.plist"));
    info.replace("<key>QuillmereAppGroup</key>", "<key>SomethingElse</key>");
    test::writeFile(bundle + QStringLiteral("/Contents/Info.plist"), info);

    QProcess process;
    app.start(process, {}, program);
    const bool runs = test::waitUntil([&] { return app.applicationRuns(); }, std::chrono::seconds(30));
    // Two extra seconds give any registration a chance to appear before the checks that expect
    // none.
    test::processEventsFor(std::chrono::seconds(2));
    const QByteArray log = process.readAllStandardError();
    stop(process);
    ASSERT_TRUE(runs) << log.toStdString();
    EXPECT_TRUE(log.contains("No shared container: nothing starts")) << log.toStdString();
    EXPECT_TRUE(app.manager.calls().isEmpty()) << app.manager.calls().join(' ').toStdString();
    EXPECT_FALSE(QFileInfo::exists(app.container()));
}

// The second launch exits with 0, and the first logs "Reopen: " and keeps running. StartUnit
// appears only once across both.
TEST(AppProgram, ASecondLaunchReopensTheFirstAndExits)
{
    AppRun app;
    app.serveManager();
    QProcess first;
    app.start(first, {});
    const bool runs = test::waitUntil(
        [&] { return app.applicationRuns() && app.manager.calls().contains(QStringLiteral("StartUnit ") + unit); },
        std::chrono::seconds(30));
    const Finished second = app.run({});
    QByteArray log;
    const bool heard = test::waitUntil(
        [&] {
            log += first.readAllStandardError();
            return log.contains("Reopen: ");
        },
        std::chrono::seconds(10));
    const bool stillRunning = first.state() == QProcess::Running;
    stop(first);
    ASSERT_TRUE(runs);
    EXPECT_EQ(second.status, 0) << second.err.toStdString();
    EXPECT_TRUE(heard) << log.toStdString();
    EXPECT_TRUE(stillRunning);
    // The second launch started nothing of its own.
    EXPECT_EQ(app.manager.calls().count(QStringLiteral("StartUnit ") + unit), 1);
}
// The check at the start goes to the feed the run names, never elsewhere:
// here a listener of the test's own, which sees the check's connection.
TEST(AppProgram, TheStartUpdateCheckGoesToTheFeedTheRunNames)
{
    // A bare TCP listener on localhost stands in for the feed. It counts each incoming connection
    // and closes it at once, so no TLS exchange or appcast reply is needed to see the check
    // arrive.
    QTcpServer feed;
    ASSERT_TRUE(feed.listen(QHostAddress::LocalHost));
    int connections = 0;
    QObject::connect(&feed, &QTcpServer::newConnection, [&] {
        while (QTcpSocket* socket = feed.nextPendingConnection()) {
            ++connections;
            socket->close();
            socket->deleteLater();
        }
    });
    AppRun app;
    app.serveManager();
    app.updateFeed = QStringLiteral("https://127.0.0.1:%1/appcast.xml").arg(feed.serverPort());

    QProcess process;
    app.start(process, {});
    const bool checked = test::waitUntil([&] { return connections > 0; }, std::chrono::seconds(30));
    stop(process);
    EXPECT_TRUE(checked) << process.readAllStandardError().toStdString();
}

// Without a feed of the run's own there is none: nothing is checked.
TEST(AppProgram, AnEmptyFeedAddressLeavesNothingToCheck)
{
    // updateFeed stays empty, so the variable is set to an empty value. The check reports in the
    // log that it did not start.
    AppRun app;
    app.serveManager();
    QProcess process;
    app.start(process, {});
    QByteArray log;
    const bool started = test::waitUntil(
        [&] {
            log += process.readAllStandardError();
            return log.contains("Update check not started");
        },
        std::chrono::seconds(30));
    stop(process);
    log += process.readAllStandardError();
    EXPECT_TRUE(started) << log.toStdString();
    EXPECT_TRUE(log.contains("Update: no update feed in the environment variable QUILLMERE_UPDATE_FEED")) << log.toStdString();
    EXPECT_TRUE(log.contains("Update check not started: No update feed in the environment variable QUILLMERE_UPDATE_FEED"))
        << log.toStdString();
}

// The widget is reloaded at the start, at the agent's "reload-widget" at once,
// and after a new snapshot through the refresher; "--deliver" reloads it too.
TEST(AppProgram, TheWidgetIsReloadedAtStartOnRequestAndAfterNewSnapshots)
{
    // Each reload the fake host records is the name "Quillmere". Three are expected: one at the
    // start, one for reloadWidget and one for recorded.
    AppRun app;
    app.serveManager();
    test::FakeWidgetHost host(app.bus);
    ASSERT_TRUE(host.isServing());
    const QStringList once {QStringLiteral("Quillmere")};

    QProcess process;
    app.start(process, {});
    const bool atStart = test::waitUntil([&] { return host.reloads() == once; }, std::chrono::seconds(30));
    DBusNotificationCenter signalCenter(SystemRoot(simulatedMac), app.bus.connect());
    post(Signal::reloadWidget, signalCenter);
    const bool requested = test::waitUntil([&] { return host.reloads().size() == 2; }, std::chrono::seconds(30));
    post(Signal::recorded, signalCenter);
    const bool recorded = test::waitUntil([&] { return host.reloads().size() == 3; }, std::chrono::seconds(30));
    stop(process);
    ASSERT_TRUE(atStart) << process.readAllStandardError().toStdString();
    EXPECT_TRUE(requested);
    EXPECT_TRUE(recorded);
    EXPECT_EQ(host.reloads(), once + once + once);

    // A --deliver run with an empty outbox still reloads the widget, making a fourth reload.
    QProcess delivering;
    app.start(delivering, {QStringLiteral("--deliver")});
    const bool ended = test::waitUntil([&] { return delivering.state() == QProcess::NotRunning; }, std::chrono::seconds(30));
    if (!ended)
        stop(delivering);
    EXPECT_TRUE(ended);
    EXPECT_EQ(host.reloads().size(), 4);
}

} // namespace QUILLMERE_UNIT_ID
} // namespace
