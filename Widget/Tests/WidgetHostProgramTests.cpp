/*
 * Runs the built widget host program as a child process in isolation: on a private D-Bus session
 * bus, with a temporary HOME and XDG data folder, and with the simulated Mac's files as the system
 * root. Tests publish snapshots into the same container the host reads. They query and reload
 * widgets through DBusWidgetCenter over that bus, and they count "Timeline: charge" lines in the
 * host's accumulated stderr. A second process started with a family argument is checked for
 * handing its placement to the running host and exiting.
 */
#include "WidgetFixture.h"
#include "WidgetPlacements.h"

#include "Platform/WidgetCenter/WidgetCenter.h"
#include "TestSupport/PrivateBus.h"
#include "TestSupport/TestSupport.h"

#include <QProcess>

#include <gtest/gtest.h>

using namespace quillmere;

namespace {
namespace QUILLMERE_UNIT_ID {

namespace {

// The widget host from the bundle, on a bus of the test's own, in a home of
// its own, with the simulated Mac as the machine whose battery it reads.
class HostRun {
public:
    // Nothing can be started or queried without the private bus, so a failure is reported as soon
    // as the run is built.
    HostRun() { EXPECT_TRUE(bus.isRunning()); }
    // Stops whichever of the two processes is still running, waiting up to 5 s each, so a failed
    // assertion leaves no host behind.
    ~HostRun()
    {
        for (QProcess* process : {&host, &second}) {
            if (process->state() != QProcess::NotRunning) {
                process->terminate();
                process->waitForFinished(5000);
            }
        }
    }

    // Starts from the inherited environment and overrides home, data folder, system root and bus.
    // The offscreen platform needs no display. The logging rule turns on info messages of the
    // widget category, where the timeline lines are written.
    QProcessEnvironment environment() const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), home.path());
        environment.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
        environment.insert(QStringLiteral("QUILLMERE_SYSTEM_ROOT"), test::sourcePath(QStringLiteral("Platform/SimulatedMac")));
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.address());
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("app.quillmere.Quillmere.widget.info=true"));
        return environment;
    }
    // Follows XDG_DATA_HOME as set in environment(), so it is the folder the child host uses.
    SharedContainer container() const { return SharedContainer(home.filePath(QStringLiteral("data/group.app.quillmere"))); }

    // An ASSERT failing here returns only from this helper; the calling test goes on.
    void start(QProcess& process, const QStringList& arguments)
    {
        process.setProcessEnvironment(environment());
        process.start(QStringLiteral(QUILLMERE_WIDGET_HOST), arguments);
        ASSERT_TRUE(process.waitForStarted());
    }
    // The host's log so far.
    QString log()
    {
        // readAllStandardError empties the pipe, so each read is appended to what was logged
        // before; otherwise earlier lines would be lost between calls.
        logged += QString::fromUtf8(host.readAllStandardError());
        return logged;
    }
    // Counts every timeline the host has logged so far, since each one logs exactly one such line.
    qsizetype timelines() { return log().count(QStringLiteral("Timeline: charge ")); }

    QTemporaryDir home;
    test::PrivateBus bus;
    QProcess host;
    QProcess second;
    QString logged;
};

// The answer arrives through a callback. waitUntil keeps polling until it comes, and nullopt means
// no reply, which is kept apart from an empty list.
std::optional<QList<WidgetConfiguration>> placedWidgets(DBusWidgetCenter& widgets)
{
    std::optional<WidgetCenter::Configurations> answer;
    widgets.getCurrentConfigurations([&answer](WidgetCenter::Configurations configurations) { answer = configurations; });
    if (!test::waitUntil([&answer] { return answer.has_value(); }))
        return std::nullopt;
    return *answer;
}

} // namespace

TEST(WidgetHostProgram, ShowsTheSnapshotWithTheLiveChargeAndReloadsOnRequest)
{
    HostRun run;
    ASSERT_TRUE(run.bus.isRunning());
    // Published at 66 % on battery; the simulated Mac's battery reads 64 % on battery now.
    const std::int64_t readAt = 1797512700;
    // Published at 66 % on battery; the simulated battery is also on battery, so its live 64 % is
    // expected to be shown.
    WidgetSnapshotFile::save(run.container(), test::widgetSnapshot(readAt, false, 66));
    DBusWidgetCenter widgets(run.bus.connect());
    // Before any host has started, the center answers with an empty list.
    EXPECT_EQ(placedWidgets(widgets), QList<WidgetConfiguration> {}) << "no host yet: nothing placed";

    run.start(run.host, {});
    ASSERT_TRUE(test::waitUntil([&run] { return run.timelines() == 1; }, std::chrono::seconds(20))) << run.log().toStdString();
    EXPECT_TRUE(run.log().contains(QStringLiteral("Timeline: charge 64% read at 2026-12-15T14:05:00+01:00")))
        << run.log().toStdString();
    const QByteArray stamp = test::readFile(run.container().widgetTimeline());
    // Whole seconds of the current time come to ten digits, with no sign and no line end.
    EXPECT_EQ(stamp.size(), 10);
    EXPECT_TRUE(std::all_of(stamp.begin(), stamp.end(), [](char digit) { return digit >= '0' && digit <= '9'; }));
    ASSERT_TRUE(test::waitUntil([&widgets] {
        return placedWidgets(widgets)
            == QList<WidgetConfiguration> {{QStringLiteral("Quillmere"), QStringLiteral("small")}};
    }));

    // A newer snapshot, then a reload of another kind and one of ours: only
    // ours makes a timeline, from the new snapshot.
    WidgetSnapshot newer = test::widgetSnapshot(readAt + 60, false, 63);
    newer.current.at = QStringLiteral("2026-12-15T14:06:00+01:00");
    WidgetSnapshotFile::save(run.container(), newer);
    // The reload for "Clock" must be ignored and the one for "Quillmere" must give exactly one
    // more timeline.
    widgets.reloadTimelines(QStringLiteral("Clock"));
    widgets.reloadTimelines(QStringLiteral("Quillmere"));
    ASSERT_TRUE(test::waitUntil([&run] { return run.timelines() >= 2; })) << run.log().toStdString();
    // Waiting another 200 ms gives a stray third timeline time to show up before the count is
    // checked.
    test::processEventsFor(std::chrono::milliseconds(200));
    EXPECT_EQ(run.timelines(), 2);
    // The charge is still the live 64 %, while the reading time comes from the newer snapshot.
    EXPECT_TRUE(run.log().contains(QStringLiteral("Timeline: charge 64% read at 2026-12-15T14:06:00+01:00")))
        << run.log().toStdString();

    // A second start places one more widget in the running host and ends.
    run.start(run.second, {QStringLiteral("--family"), QStringLiteral("medium")});
    // The second process is expected to pass its medium placement to the running host and exit
    // with 0.
    ASSERT_TRUE(run.second.waitForFinished(20000));
    EXPECT_EQ(run.second.exitCode(), 0) << run.second.readAllStandardError().toStdString();
    EXPECT_EQ(placedWidgets(widgets),
              (QList<WidgetConfiguration> {{QStringLiteral("Quillmere"), QStringLiteral("small")},
                                           {QStringLiteral("Quillmere"), QStringLiteral("medium")}}));
    // Both placements are also saved in the container, not only known to the running host.
    EXPECT_EQ(WidgetPlacements::load(run.container()).size(), 2u);
}

// An unknown family makes the host exit with code 2 before writing any placements file.
TEST(WidgetHostProgram, RefusesAnUnknownSize)
{
    HostRun run;
    run.start(run.host, {QStringLiteral("--family"), QStringLiteral("large")});
    ASSERT_TRUE(run.host.waitForFinished(20000));
    EXPECT_EQ(run.host.exitCode(), 2);
    EXPECT_FALSE(QFileInfo::exists(WidgetPlacements::path(run.container())));
}

} // namespace QUILLMERE_UNIT_ID
} // namespace
