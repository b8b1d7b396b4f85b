/*
 * Checks agent registration against a fake systemd manager served on a private D-Bus, and the
 * quoting that unit files and autostart desktop entries need. Each test builds a fixture whose
 * unit folder is a fresh temporary directory. The AgentService reaches the fake over the
 * application's own connection, and the tests check both the status it reports and the ordered
 * list of calls the fake recorded. Status is asked two ways, blocking and through the event loop,
 * and the two must agree.
 */
#include "FakeSystemdManager.h"

#include "AgentService.h"

#include "Platform/LoginItem/AutostartLoginItem.h"
#include "Platform/ServiceManagement/SystemdUnit.h"
#include "QuillmereCore/Identity.h"
#include "TestSupport/LogCapture.h"
#include "TestSupport/PrivateBus.h"
#include "TestSupport/TestSupport.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace quillmere;

namespace {
namespace QUILLMERE_UNIT_ID {

namespace {

// Every expected manager call and every setState names this unit, so the service must address the
// agent's unit by exactly this name for the call lists to match.
const QString unit = QStringLiteral("app.quillmere.Quillmere.tracker.service");

// The agent of the built bundle, its unit in a folder of the test's own, its
// manager the fake on a private bus.
struct AgentServiceFixture {
    // Members are built in declaration order, so the bus and the unit folder exist before the fake
    // manager takes the folder's path and serves on its own connection. A failure to serve is only
    // recorded; the fixture still builds.
    AgentServiceFixture()
        : manager(units.path())
    {
        EXPECT_TRUE(manager.serve(bus.connect()));
    }

    // Each call builds a fresh AgentService, but only the first opens the application connection
    // and later calls reuse it. The environment pairs end up as Environment= lines in the written
    // unit.
    AgentService service(QList<QPair<QString, QString>> environment = {})
    {
        return AgentService(std::make_shared<const LaunchAgentService>(
            Bundle(QStringLiteral(QUILLMERE_BUNDLE)), Identity::agentPlistName, units.path(), std::move(environment),
            application ? *application : *(application = bus.connect())));
    }
    QString unitFile() const { return units.filePath(unit); }

    test::PrivateBus bus;
    // The application's side, one connection for the whole test.
    std::optional<QDBusConnection> application;
    // Declared before the manager so that its path is ready when the manager is constructed.
    QTemporaryDir units;
    test::FakeSystemdManager manager;
};

// The status asked without waiting: the call returns before the answer,
// which comes through the event loop.
std::optional<ServiceStatus> statusLater(const AgentService& service)
{
    // The callback is tied to this object, so the object must outlive the wait below.
    QObject context;
    std::optional<ServiceStatus> answer;
    service.statusLater(&context, [&answer](ServiceStatus status) { answer = status; });
    // Setting the answer inside statusLater itself would mean the service blocked on the manager.
    EXPECT_FALSE(answer.has_value()) << "the caller waited for the manager";
    // Spins the event loop until the answer arrives; on a timeout the optional stays empty and the
    // comparison at the call site fails.
    EXPECT_TRUE(test::waitUntil([&answer] { return answer.has_value(); }));
    return answer;
}

} // namespace

// Each unit-file state maps to one status: enabled and enabled-runtime give enabled; disabled,
// static and linked give notRegistered; masked gives requiresApproval; no unit gives notFound.
TEST(AgentService, StatusFollowsTheUnitFileState)
{
    struct Case {
        const char* state; // none: no unit at all
        ServiceStatus status;
    };
    const Case cases[] = {
        {"enabled", ServiceStatus::enabled},
        {"enabled-runtime", ServiceStatus::enabled},
        {"disabled", ServiceStatus::notRegistered},
        {"static", ServiceStatus::notRegistered},
        {"linked", ServiceStatus::notRegistered},
        {"masked", ServiceStatus::requiresApproval},
        {nullptr, ServiceStatus::notFound},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state ? c.state : "no unit");
        AgentServiceFixture fixture;
        // Without setState the fake knows no unit at all, which is the notFound case.
        if (c.state)
            fixture.manager.setState(unit, QString::fromLatin1(c.state));
        EXPECT_EQ(fixture.service().status(), c.status);
        EXPECT_EQ(statusLater(fixture.service()), c.status);
    }
}

// An answer that comes after its asker has gone is dropped.
TEST(AgentService, AStatusAnswerReachesNoAskerThatIsGone)
{
    AgentServiceFixture fixture;
    fixture.manager.setState(unit, QStringLiteral("enabled"));
    bool reached = false;
    auto asker = std::make_unique<QObject>();
    fixture.service().statusLater(asker.get(), [&reached](ServiceStatus) { reached = true; });
    asker.reset();
    // The manager has answered by the time a later question is answered.
    EXPECT_EQ(statusLater(fixture.service()), ServiceStatus::enabled);
    // Extra event processing gives any delivery still queued for the destroyed asker the chance to
    // run before reached is checked.
    test::processEventsFor(std::chrono::milliseconds(50));
    EXPECT_FALSE(reached);
}

// With nothing serving the manager's name on the bus, status and statusLater report notFound,
// unregister throws, and registerAgent logs one failure line and returns a status instead.
TEST(AgentService, NoManagerOnTheBusKnowsNoService)
{
    test::PrivateBus bus;
    QTemporaryDir units;
    const AgentService service(std::make_shared<const LaunchAgentService>(
        Bundle(QStringLiteral(QUILLMERE_BUNDLE)), Identity::agentPlistName, units.path(),
        QList<QPair<QString, QString>> {}, bus.connect()));
    EXPECT_EQ(service.status(), ServiceStatus::notFound);
    EXPECT_EQ(statusLater(service), ServiceStatus::notFound);
    EXPECT_THROW(service.unregister(), ServiceManagementError);
    // Capture starts only after unregister, so the single expected line is the one from
    // registerAgent.
    test::LogCapture log;
    EXPECT_EQ(service.registerAgent(), ServiceStatus::notFound);
    EXPECT_TRUE(log.messages().filter(QStringLiteral("Agent registration failed: ")).size() == 1) << log.messages().join('\n').toStdString();
}

TEST(AgentService, RegisteringAnEnabledAgentDoesNothing)
{
    AgentServiceFixture fixture;
    fixture.manager.setState(unit, QStringLiteral("enabled"));
    // The two state queries are the check before deciding and the one behind the returned status;
    // no Reload, Enable or Start is sent.
    EXPECT_EQ(fixture.service().registerAgent(), ServiceStatus::enabled);
    EXPECT_EQ(fixture.manager.calls(), QStringList({QStringLiteral("GetUnitFileState ") + unit,
                                                    QStringLiteral("GetUnitFileState ") + unit}));
    // An agent that is already enabled gets no unit file written.
    EXPECT_FALSE(QFileInfo::exists(fixture.unitFile()));
}

// The unit runs the bundle's own agent and has it started again whenever it
// exits: the agent ends itself after an update and from its watchdog.
TEST(AgentService, RegisteringWritesTheUnitEnablesAndStartsIt)
{
    AgentServiceFixture fixture;
    // The root holds a space, a percent sign, quotes and a dollar sign, each of which systemd
    // would read as syntax if it were left bare.
    const QString root = QStringLiteral("/tmp/a root/with 100% \"quotes\" and $HOME");
    EXPECT_EQ(fixture.service({{QStringLiteral("QUILLMERE_SYSTEM_ROOT"), root}}).registerAgent(), ServiceStatus::enabled);
    // Registration order: query state, write the unit, Reload so the manager reads it, enable,
    // start, then query again for the returned status.
    EXPECT_EQ(fixture.manager.calls(),
              QStringList({QStringLiteral("GetUnitFileState ") + unit, QStringLiteral("Reload"),
                           QStringLiteral("EnableUnitFiles ") + unit, QStringLiteral("StartUnit ") + unit,
                           QStringLiteral("GetUnitFileState ") + unit}));
    const QString text = QString::fromUtf8(test::readFile(fixture.unitFile()));
    EXPECT_TRUE(text.contains(QStringLiteral("\nExecStart=\"") + QStringLiteral(QUILLMERE_BUNDLE)
                              + QStringLiteral("/Contents/MacOS/QuillmereAgent\"\n")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("\nRestart=always\n"))) << text.toStdString();
    // In an assignment the percent sign is doubled and the quotes are backslash-escaped, but $HOME
    // stays as written.
    EXPECT_TRUE(text.contains(QStringLiteral("\nEnvironment=\"QUILLMERE_SYSTEM_ROOT=/tmp/a root/with 100%% \\\"quotes\\\" and $HOME\"\n")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("[Install]\nWantedBy=default.target\n"))) << text.toStdString();
}

TEST(AgentService, AStaleUnitIsWrittenAgain)
{
    AgentServiceFixture fixture;
    // No state is set, so the unit counts as not found and registration overwrites this file with
    // one that points into the bundle.
    test::writeFile(fixture.unitFile(), "[Service]\nExecStart=/moved/away/QuillmereAgent\n");
    EXPECT_EQ(fixture.service().registerAgent(), ServiceStatus::enabled);
    EXPECT_TRUE(test::readFile(fixture.unitFile()).contains(QByteArray(QUILLMERE_BUNDLE)));
}

TEST(AgentService, UnregisteringStopsAndDisables)
{
    AgentServiceFixture fixture;
    fixture.manager.setState(unit, QStringLiteral("enabled"));
    // Unregistering sends no state query, only a stop followed by a disable.
    fixture.service().unregister();
    EXPECT_EQ(fixture.manager.calls(),
              QStringList({QStringLiteral("StopUnit ") + unit, QStringLiteral("DisableUnitFiles ") + unit}));
    EXPECT_EQ(fixture.service().status(), ServiceStatus::notRegistered);

    // From here the fake refuses calls; the thrown error must carry the fake's refusal text.
    fixture.manager.refuse();
    try {
        fixture.service().unregister();
        // Reached only if unregister returned normally after a refused stop.
        ADD_FAILURE() << "a refused stop passed for success";
    } catch (const ServiceManagementError& error) {
        EXPECT_TRUE(QString::fromUtf8(error.what()).contains(QStringLiteral("Refused by the test"))) << error.what();
    }
}

// Registering again runs even when unregistering failed, off the calling thread.
TEST(AgentService, ReregisteringUnregistersThenRegisters)
{
    AgentServiceFixture fixture;
    fixture.manager.setState(unit, QStringLiteral("enabled"));
    QFuture<void> done = fixture.service().reregister();
    // Up to 30 s, because the work runs off this thread and finishes only through the returned
    // future.
    ASSERT_TRUE(test::waitUntil([&] { return done.isFinished(); }, std::chrono::seconds(30)));
    // The call list is the full unregister followed by the full registration sequence.
    EXPECT_EQ(fixture.manager.calls(),
              QStringList({QStringLiteral("StopUnit ") + unit, QStringLiteral("DisableUnitFiles ") + unit,
                           QStringLiteral("GetUnitFileState ") + unit, QStringLiteral("Reload"),
                           QStringLiteral("EnableUnitFiles ") + unit, QStringLiteral("StartUnit ") + unit,
                           QStringLiteral("GetUnitFileState ") + unit}));
}

// In a command word % becomes %% and $ becomes $$, while quotes and backslashes get a backslash.
// In an assignment only % is doubled.
TEST(SystemdUnit, QuotesWhatSystemdWouldOtherwiseReadAsSyntax)
{
    struct Case {
        const char* word;
        const char* command;
        const char* assignment;
    };
    const Case cases[] = {
        {"/opt/Quillmere.app", R"("/opt/Quillmere.app")", R"("X=/opt/Quillmere.app")"},
        {"/home/a b/Q.app", R"("/home/a b/Q.app")", R"("X=/home/a b/Q.app")"},
        {"/x/100%/Q", R"("/x/100%%/Q")", R"("X=/x/100%%/Q")"},
        {"/x/$HOME/Q", R"("/x/$$HOME/Q")", R"("X=/x/$HOME/Q")"},
        {R"(/x/"q"\b)", R"("/x/\"q\"\\b")", R"("X=/x/\"q\"\\b")"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        EXPECT_EQ(SystemdQuoting::commandWord(QString::fromUtf8(c.word)), QString::fromUtf8(c.command));
        EXPECT_EQ(SystemdQuoting::assignment(QStringLiteral("X"), QString::fromUtf8(c.word)), QString::fromUtf8(c.assignment));
    }
    // A newline would start a new directive in the unit, so it throws instead of being quoted.
    EXPECT_THROW(SystemdQuoting::commandWord(QStringLiteral("/x\nExecStartPre=/bin/evil")), ServiceManagementError);
    // A relative executable path makes text() throw.
    EXPECT_THROW((SystemdUnit {QStringLiteral("d"), QStringLiteral("relative/agent"), true, {}}.text()),
                 ServiceManagementError);
}

// Exec arguments are quoted twice: first for the Exec line, which backslash-escapes quotes, $, `
// and backslash and doubles %, then for the desktop file's string escapes, which double every
// backslash. So a quote ends up as \\" in the file and a backslash as \\\\.
TEST(AutostartLoginItem, ExecArgumentsSurviveQuotingAndTheFilesEscapes)
{
    struct Case {
        const char* argument;
        const char* inFile;
    };
    const Case cases[] = {
        {"/opt/Quillmere.app/Contents/MacOS/Quillmere", R"("/opt/Quillmere.app/Contents/MacOS/Quillmere")"},
        {"/home/a b/Q", R"("/home/a b/Q")"},
        {"/x/50%", R"("/x/50%%")"},
        {"/x/$y`z`", R"("/x/\\$y\\`z\\`")"},
        {R"(/x/"q"\b)", R"("/x/\\"q\\"\\\\b")"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.argument);
        EXPECT_EQ(DesktopEntryQuoting::execArgument(QString::fromUtf8(c.argument)), QString::fromUtf8(c.inFile));
    }
    // A newline could inject another key such as Hidden=true, so it throws.
    EXPECT_THROW(DesktopEntryQuoting::execArgument(QStringLiteral("/x\nHidden=true")), ServiceManagementError);
}

TEST(AutostartLoginItem, StatusFollowsTheEntry)
{
    QTemporaryDir home;
    const AutostartLoginItem item(home.filePath(QStringLiteral("autostart/app.desktop")), QStringLiteral("Quillmere"),
                                  QStringLiteral("/opt/Q.app/Contents/MacOS/Quillmere"));
    // No entry file yet gives notRegistered.
    EXPECT_EQ(item.status(), ServiceStatus::notRegistered);
    item.registerItem();
    EXPECT_EQ(item.status(), ServiceStatus::enabled);
    const QByteArray entry = test::readFile(item.entryFile());
    EXPECT_TRUE(entry.startsWith("[Desktop Entry]\n")) << entry.toStdString();
    EXPECT_TRUE(entry.contains("\nExec=\"/opt/Q.app/Contents/MacOS/Quillmere\"\n")) << entry.toStdString();
    // Switched off in the desktop's session settings.
    test::writeFile(item.entryFile(), entry + "Hidden=true\n");
    // An entry that is present but has Hidden=true counts as not registered.
    EXPECT_EQ(item.status(), ServiceStatus::notRegistered);
    item.unregisterItem();
    EXPECT_FALSE(QFileInfo::exists(item.entryFile()));
    // entry still holds the text as first written, before Hidden was appended, so this checks that
    // an item made without an icon name writes no Icon line.
    EXPECT_FALSE(entry.contains("Icon=")) << entry.toStdString();

    // With an icon name, the entry shows the icon the theme holds under it.
    const AutostartLoginItem named(home.filePath(QStringLiteral("autostart/named.desktop")), QStringLiteral("Quillmere"),
                                   QStringLiteral("/opt/Q.app/Contents/MacOS/Quillmere"),
                                   QStringLiteral("app.quillmere.Quillmere"));
    named.registerItem();
    EXPECT_TRUE(test::readFile(named.entryFile()).contains("\nIcon=app.quillmere.Quillmere\n"));
    EXPECT_EQ(named.status(), ServiceStatus::enabled);
}
} // namespace QUILLMERE_UNIT_ID
} // namespace
