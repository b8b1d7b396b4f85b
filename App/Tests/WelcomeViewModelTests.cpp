/*
 * Checks WelcomeViewModel through its static mappings and through live views made by a
 * WelcomeFixture. The static functions turn an agent status, a notification permission or a widget
 * state into a Control of kind, text key and action name, a pair of dock and menu-bar switches
 * into a Place and back, and a container's database into an optional History; table-driven cases
 * pin each mapping. Live views are driven through next, back, perform, refresh, the poll timer and
 * the flow's end, and the tests read the fixture's read and request counters, the signals emitted
 * and settings.json on disk. Helpers write readings into the container's database and count
 * emissions of a signal.
 */
#include "WelcomeFixture.h"

#include "QuillmereStorage/BatteryStore.h"

#include "TestSupport/TestSupport.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

using namespace quillmere;
using namespace quillmere::test;

namespace {
namespace QUILLMERE_UNIT_ID {

using Control = WelcomeViewModel::Control;
using Kind = WelcomeViewModel::Control::Kind;
using Permission = WelcomeViewModel::NotificationPermission;
using WidgetState = WelcomeViewModel::WidgetState;
using Place = WelcomeViewModel::Place;

// 14 June 2025, 10:00 UTC, and a day later.
constexpr std::int64_t june14 = 1'749'895'200;
// One day after june14, 86'400 s later.
constexpr std::int64_t june15 = june14 + 86'400;

// Charge is fixed at 80; the history cases only vary the time and whether a reading was imported.
ReadingRecord reading(std::int64_t ts, bool imported)
{
    ReadingRecord record;
    record.ts = ts;
    record.charge = 80;
    record.imported = imported;
    return record;
}

// Writes the readings into the container's database the way the agent does:
// measured ones one by one, imported ones as an import.
void storeReadings(const SharedContainer& container, const std::vector<ReadingRecord>& readings, bool legacyMark)
{
    // Opened on the container's database file, the same file loadHistory reads.
    const auto store = BatteryStore::open(container.database());
    std::vector<ReadingRecord> imported;
    // Measured readings are saved one at a time; imported ones are gathered for a single import
    // call.
    for (const ReadingRecord& record : readings) {
        if (record.imported)
            imported.push_back(record);
        else
            store->saveReading(record);
    }
    // The import call is skipped when nothing is imported, so a measured-only case writes no
    // import at all.
    if (!imported.empty())
        store->addImportedReadings(imported);
    // The mark stores june15 under the legacy-import key; in the history cases below it is what
    // turns History's second field true.
    if (legacyMark)
        store->setMeta(MetaKey::legacyImport, QString::number(june15));
}

// Counts the emissions of a signal for as long as the sender lives.
template <typename Signal>
std::shared_ptr<int> countEmissions(const WelcomeViewModel* sender, Signal signal)
{
    // The count lives in a shared_ptr copied into the lambda, so it outlives this call; sender is
    // also the connection's context, so the connection ends when sender is destroyed.
    auto count = std::make_shared<int>(0);
    QObject::connect(sender, signal, sender, [count] { ++*count; });
    return count;
}

// settings.json as the model saved it.
nlohmann::json savedSettings(const ModelFixture& fixture)
{
    // Parses the file on each call, so a check sees what reached disk, not the model's copy in
    // memory.
    return nlohmann::json::parse(readFile(fixture.settingsFile()).toStdString());
}

QString controlText(const QVariantList& steps, int index)
{
    // A missing step key or control key yields an empty string, because each missing map value
    // converts to an empty map or string.
    return steps.at(index).toMap().value(QStringLiteral("control")).toMap().value(QStringLiteral("text")).toString();
}

TEST(WelcomeViewModel, AgentStepShowsRunningOnlyWhenEnabled)
{
    struct Case { ServiceStatus status; Control control; };
    // Control is compared whole: kind, text key and action. Only enabled gives the done mark;
    // every other status offers the same approve button.
    const Case cases[] = {
        {ServiceStatus::enabled, {Kind::done, "welcome.agent.on", ""}},
        {ServiceStatus::notRegistered, {Kind::button, "welcome.agent.approve", "approveAgent"}},
        {ServiceStatus::requiresApproval, {Kind::button, "welcome.agent.approve", "approveAgent"}},
        {ServiceStatus::notFound, {Kind::button, "welcome.agent.approve", "approveAgent"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(statusText(c.status).toStdString());
        EXPECT_EQ(WelcomeViewModel::agentControl(c.status), c.control);
    }
}

TEST(WelcomeViewModel, NotificationStepFollowsThePermission)
{
    struct Case { const char* name; Permission permission; Control control; };
    // authorized and provisional both count as allowed; denied sends the user to the settings
    // page, while notDetermined and ephemeral offer to ask.
    const Case cases[] = {
        {"authorized", Permission::authorized, {Kind::done, "welcome.notify.on", ""}},
        {"provisional", Permission::provisional, {Kind::done, "welcome.notify.on", ""}},
        {"denied", Permission::denied, {Kind::button, "welcome.notify.denied", "openNotificationSettings"}},
        {"not determined", Permission::notDetermined, {Kind::button, "welcome.notify.allow", "allowNotifications"}},
        {"ephemeral", Permission::ephemeral, {Kind::button, "welcome.notify.allow", "allowNotifications"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(WelcomeViewModel::notificationControl(c.permission), c.control);
    }
    // The desktop's service: running is permission, absent is no answer, never a refusal.
    EXPECT_EQ(WelcomeViewModel::permissionFromService(true), Permission::authorized);
    EXPECT_EQ(WelcomeViewModel::permissionFromService(false), Permission::notDetermined);
}

TEST(WelcomeViewModel, WidgetStepSaysWhereTheWidgetIsOrWhyNot)
{
    struct Case { const char* name; WidgetState state; const char* body; Control control; };
    // missing has a default Control, meaning no control; stopped and running share the same body
    // key, failed has its own.
    const Case cases[] = {
        {"missing", WidgetState::missing, "welcome.widget.missing", {}},
        {"stopped", WidgetState::stopped, "welcome.widget.where", {Kind::button, "welcome.widget.show", "showWidget"}},
        {"running", WidgetState::running, "welcome.widget.where", {Kind::done, "welcome.widget.on", ""}},
        {"failed", WidgetState::failed, "welcome.widget.failed", {Kind::button, "welcome.widget.show", "showWidget"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(WelcomeViewModel::widgetBodyKey(c.state), QString::fromLatin1(c.body));
        EXPECT_EQ(WelcomeViewModel::widgetControl(c.state), c.control);
    }
}

TEST(WelcomeViewModel, WidgetHostStartsFromTheStepAndAFailedStartIsAState)
{
    WelcomeFixture fixture;
    // Each fixture.view() makes a new view model, so changing present before the second call gives
    // the second view a present host.
    fixture.widgetHost->present = false;
    EXPECT_EQ(fixture.view()->widget(), WidgetState::missing);

    fixture.widgetHost->present = true;
    fixture.widgetHost->startable = false;
    auto view = fixture.view();
    EXPECT_EQ(view->widget(), WidgetState::stopped);
    // perform returns true for a known action even though the start fails; the failure shows only
    // as WidgetState::failed, and starts counts the attempt.
    EXPECT_TRUE(view->perform(QStringLiteral("showWidget")));
    EXPECT_EQ(view->widget(), WidgetState::failed);
    EXPECT_EQ(fixture.widgetHost->starts, 1);

    fixture.widgetHost->startable = true;
    view->showWidget();
    EXPECT_EQ(view->widget(), WidgetState::running);
    // Step 3 is the widget's; its done control reads as below in English.
    EXPECT_EQ(controlText(view->stepList(), 3), QStringLiteral("On your desktop"));

    // The host ended: the next reading offers to start it again, not the old failure.
    fixture.widgetHost->running = false;
    // refresh reads the host again; a stopped host wins over the earlier failed state.
    view->refresh();
    EXPECT_EQ(view->widget(), WidgetState::stopped);
}

TEST(WelcomeViewModel, StepButtonsOpenTheDesktopsPagesAndAskForPermission)
{
    WelcomeFixture fixture;
    fixture.agent = ServiceStatus::requiresApproval;
    auto view = fixture.view();
    // Each action records the page it opened in call order in fixture.opened.
    EXPECT_TRUE(view->perform(QStringLiteral("approveAgent")));
    EXPECT_TRUE(view->perform(QStringLiteral("openNotificationSettings")));
    EXPECT_EQ(fixture.opened, (QStringList {"login items", "notifications"}));
    // An action name the view model doesn't know is refused with false.
    EXPECT_FALSE(view->perform(QStringLiteral("deleteEverything")));

    // Until the first reading the step offers to allow. Reading never asks,
    // so a service that is not running stays so; asking starts it, and the
    // reading after the answer finds it.
    EXPECT_EQ(view->notifications(), Permission::notDetermined);
    // startable lets the fake service start when it is asked; reading it alone leaves it stopped.
    fixture.notifications->startable = true;
    view->refresh();
    EXPECT_EQ(view->notifications(), Permission::notDetermined);
    EXPECT_EQ(fixture.notifications->requests, 0);
    // allowNotifications asks exactly once; the permission only turns authorized when a later read
    // finds the service running, hence the wait.
    view->allowNotifications();
    EXPECT_EQ(fixture.notifications->requests, 1);
    EXPECT_TRUE(waitUntil([&] { return view->notifications() == Permission::authorized; }));
    EXPECT_EQ(controlText(view->stepList(), 1), QStringLiteral("Allowed"));
}

TEST(WelcomeViewModel, SetupPagePollsTheStatesOnlyWhileShown)
{
    WelcomeFixture fixture;
    fixture.agent = ServiceStatus::requiresApproval;
    // A 20 ms poll interval keeps the wait short.
    auto view = fixture.view(std::chrono::milliseconds(20));
    EXPECT_EQ(fixture.agentReads, 1) << "read once when the sheet is made";
    EXPECT_FALSE(view->polling());

    // Entering the setup page starts polling; the intro never polls.
    view->next();
    EXPECT_EQ(view->page(), 1);
    EXPECT_TRUE(view->polling());
    EXPECT_EQ(controlText(view->stepList(), 0), QStringLiteral("Open Login Items"));
    // The user approves in the desktop's settings; the row follows within a poll.
    fixture.agent = ServiceStatus::enabled;
    fixture.notifications->running = true;
    // Both rows follow the fake's new states within a few polls, without any call from the test.
    EXPECT_TRUE(waitUntil([&] { return view->agent() == ServiceStatus::enabled; }));
    EXPECT_TRUE(waitUntil([&] { return view->notifications() == Permission::authorized; }));
    EXPECT_EQ(controlText(view->stepList(), 0), QStringLiteral("Running"));
    EXPECT_EQ(fixture.notifications->requests, 0) << "polling reads, it never asks";

    view->back();
    EXPECT_EQ(view->page(), 0);
    EXPECT_FALSE(view->polling());
    const int reads = fixture.agentReads;
    // 100 ms is five 20 ms intervals, so any timer still running would have read again.
    processEventsFor(std::chrono::milliseconds(100));
    EXPECT_EQ(fixture.agentReads, reads) << "nothing is read while the intro shows";
}

// The agent's status is asked, never waited for: the step keeps what it
// shows until the manager answers, then follows the answer; polls that come
// while a question is open ask no other.
TEST(WelcomeViewModel, TheAgentStepFollowsTheManagersAnswerWhenItComes)
{
    WelcomeFixture fixture;
    // The fake holds each agent question until answerAgent is called, so the view must not block
    // on it.
    fixture.agentAnswersLater = true;
    fixture.agent = ServiceStatus::requiresApproval;
    auto view = fixture.view(std::chrono::milliseconds(20));
    int changes = 0;
    QObject::connect(view.get(), &WelcomeViewModel::stepsChanged, [&changes] { ++changes; });
    EXPECT_EQ(fixture.agentReads, 1);
    // Until the first answer the view shows notFound rather than the fake's requiresApproval.
    EXPECT_EQ(view->agent(), ServiceStatus::notFound);
    fixture.answerAgent();
    EXPECT_EQ(view->agent(), ServiceStatus::requiresApproval);
    // The answer emits stepsChanged exactly once.
    EXPECT_EQ(changes, 1);

    view->next();
    // Entering the setup page asks at once, a second question.
    EXPECT_EQ(fixture.agentReads, 2);
    fixture.agent = ServiceStatus::enabled;
    processEventsFor(std::chrono::milliseconds(100));
    // 100 ms spans several 20 ms polls, but with a question still open none of them asks again.
    EXPECT_EQ(fixture.agentReads, 2) << "a poll asked again before the answer";
    EXPECT_EQ(controlText(view->stepList(), 0), QStringLiteral("Open Login Items"));
    fixture.answerAgent();
    EXPECT_EQ(view->agent(), ServiceStatus::enabled);
    EXPECT_EQ(controlText(view->stepList(), 0), QStringLiteral("Running"));
    // Once answered, the next poll asks again, making the third question.
    EXPECT_TRUE(waitUntil([&] { return fixture.agentReads == 3; })) << "polling asks again once answered";
}

TEST(WelcomeViewModel, HistoryLineOnlyWhenReadingsReachBackFurtherThanTheMeasuredOnes)
{
    struct Case {
        const char* name;
        std::vector<ReadingRecord> readings;
        bool legacyMark;
        std::optional<WelcomeViewModel::History> history;
    };
    // A History appears only when the earliest reading is imported and a measured reading exists;
    // its first field is the earliest time and its second is true when the legacy mark is set.
    const Case cases[] = {
        {"no readings", {}, false, std::nullopt},
        {"measured only", {reading(june14, false), reading(june15, false)}, false, std::nullopt},
        {"imported only, nothing measured yet", {reading(june14, true)}, true, std::nullopt},
        {"earliest is measured", {reading(june14, false), reading(june15, true)}, true, std::nullopt},
        {"rebuilt from the power log", {reading(june14, true), reading(june15, false)}, false,
         WelcomeViewModel::History {june14, false}},
        {"brought over from the predecessor", {reading(june14, true), reading(june15, false)}, true,
         WelcomeViewModel::History {june14, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own folder, so databases never mix between cases.
        QTemporaryDir folder;
        const SharedContainer container(folder.filePath(QStringLiteral("container")));
        // With no readings and no mark nothing is written, so loadHistory finds no database file
        // at all.
        if (!c.readings.empty() || c.legacyMark)
            storeReadings(container, c.readings, c.legacyMark);
        EXPECT_EQ(WelcomeViewModel::loadHistory(container), c.history);
    }
}

TEST(WelcomeViewModel, AnUnreadableDatabaseGivesNoHistory)
{
    QTemporaryDir folder;
    const SharedContainer container(folder.path());
    // Not a database at all.
    writeFile(container.database(), QByteArray(4096, 'x'));
    EXPECT_EQ(WelcomeViewModel::loadHistory(container), std::nullopt);
    // A folder where the file should be.
    QTemporaryDir other;
    const SharedContainer blocked(other.path());
    // A directory at the database's path, so opening the file fails.
    ASSERT_TRUE(QDir().mkpath(blocked.database()));
    EXPECT_EQ(WelcomeViewModel::loadHistory(blocked), std::nullopt);
}

TEST(WelcomeViewModel, HistoryLineNamesTheDayInTheSheetsLanguageAndReloadsOnEachShowing)
{
    WelcomeFixture fixture;
    auto view = fixture.view();
    view->next();
    // No readings, so the history line is an empty string.
    EXPECT_EQ(view->historyLine(), QString()) << "an empty history has no line";

    storeReadings(fixture.appModel->container(), {reading(june14, true), reading(june15, false)}, false);
    // History is loaded on entering the page, so readings stored while it shows change nothing
    // until the next showing.
    EXPECT_EQ(view->historyLine(), QString()) << "read once per showing, not again while shown";
    view->back();
    view->next();
    EXPECT_EQ(view->historyLine(),
              QStringLiteral("Your history since 14 June 2025 is already here, rebuilt from macOS’s power log: charge, "
                             "charger and sleep. App energy and watts start now."));

    // Only the legacy mark is added; after another showing the same readings give the legacy
    // wording.
    storeReadings(fixture.appModel->container(), {}, true);
    view->back();
    view->next();
    // The language changes after the showing and the line still comes out in Arabic, so the text
    // is built from the loaded history when it is read.
    fixture.setLanguage(Language::arabic);
    EXPECT_EQ(view->historyLine(), QStringLiteral("سجلّك منذ 14 يونيو 2025 موجود هنا، نُقل من Tessivane."));
}

TEST(WelcomeViewModel, PlacementReadsAndWritesTheTwoSwitches)
{
    struct Read { bool dock; bool menuBar; Place place; };
    const Read reads[] = {
        {false, true, Place::menuBar},
        {true, false, Place::dock},
        {true, true, Place::both},
    };
    for (const Read& c : reads) {
        Settings settings(Language::english);
        // Both switches are set true first, so every case starts from the same pair before its own
        // values go in.
        settings.setShowInDock(true);
        settings.setShowInMenuBar(true);
        settings.setShowInDock(c.dock);
        settings.setShowInMenuBar(c.menuBar);
        EXPECT_EQ(WelcomeViewModel::place(settings), c.place) << c.dock << c.menuBar;
    }
    // Every choice from every starting point gives exactly its pair.
    for (const Read& from : reads) {
        for (const Read& to : reads) {
            Settings settings(Language::english);
            WelcomeViewModel::apply(from.place, settings);
            WelcomeViewModel::apply(to.place, settings);
            EXPECT_EQ(settings.showInDock(), to.dock) << int(from.place) << " to " << int(to.place);
            EXPECT_EQ(settings.showInMenuBar(), to.menuBar) << int(from.place) << " to " << int(to.place);
        }
    }
}

TEST(WelcomeViewModel, PickingAPlacementSavesItAtOnceAndFollowsChangesMadeElsewhere)
{
    WelcomeFixture fixture;
    auto view = fixture.view();
    const auto placement = countEmissions(view.get(), &WelcomeViewModel::placementChanged);
    // The index is the Place value; the choice is written to settings.json at once, as the next
    // two checks read from disk.
    view->setPlacement(int(Place::dock));
    EXPECT_EQ(view->placementIndex(), int(Place::dock));
    EXPECT_EQ(savedSettings(fixture)["showInDock"], true);
    EXPECT_EQ(savedSettings(fixture)["showInMenuBar"], false);

    // An index beyond the three places is ignored.
    view->setPlacement(7);
    EXPECT_EQ(view->placementIndex(), int(Place::dock)) << "no such choice changes nothing";

    const int before = *placement;
    // A change made through the app model, not the view, must reach the view and emit
    // placementChanged; GT allows more than one emission.
    fixture.appModel->update([](Settings& settings) { WelcomeViewModel::apply(Place::menuBar, settings); });
    EXPECT_GT(*placement, before);
    EXPECT_EQ(view->placementIndex(), int(Place::menuBar));
    EXPECT_EQ(savedSettings(fixture)["showInDock"], false);
    EXPECT_EQ(savedSettings(fixture)["showInMenuBar"], true);
}

TEST(WelcomeViewModel, FinishingOrDismissingSetsWelcomedForGood)
{
    for (const bool finish : {true, false}) {
        SCOPED_TRACE(finish ? "get started" : "dismissed");
        WelcomeFixture fixture;
        auto view = fixture.view();
        view->next();
        const auto finished = countEmissions(view.get(), &WelcomeViewModel::finished);
        // Both ways of ending the flow must emit finished once, save welcomed to disk and stop
        // polling.
        finish ? view->start() : view->dismiss();
        EXPECT_EQ(*finished, 1);
        EXPECT_TRUE(fixture.appModel->settings().welcomed);
        EXPECT_EQ(savedSettings(fixture)["welcomed"], true);
        EXPECT_FALSE(view->polling());
        // Nothing else of the settings moved.
        Settings expected(fixture.appModel->settings().language);
        expected.welcomed = true;
        EXPECT_EQ(fixture.appModel->settings(), expected);
    }
}

TEST(WelcomeViewModel, TextsFollowTheLanguageAndDockStaysDock)
{
    WelcomeFixture fixture;
    auto view = fixture.view();
    const auto text = countEmissions(view.get(), &WelcomeViewModel::textChanged);
    EXPECT_FALSE(view->rightToLeft());
    EXPECT_EQ(view->texts().value(QStringLiteral("start")).toString(), QStringLiteral("Get started"));
    EXPECT_EQ(view->placements(), (QStringList {"Menu bar", "Dock", "Both"}));

    fixture.setLanguage(Language::arabic);
    // GE allows more than one textChanged per language switch.
    EXPECT_GE(*text, 1);
    EXPECT_TRUE(view->rightToLeft());
    EXPECT_EQ(view->texts().value(QStringLiteral("start")).toString(), QStringLiteral("ابدأ"));
    // The dock entry stays in its English form in Arabic; the other two are translated.
    EXPECT_EQ(view->placements(), (QStringList {"شريط القوائم", "Dock", "كلاهما"}));
    EXPECT_EQ(view->stepList().at(0).toMap().value(QStringLiteral("title")).toString(),
              QStringLiteral("التسجيل في الخلفية"));
}

TEST(WelcomeViewModel, FeatureRowsEnterOneAfterAnother)
{
    WelcomeFixture fixture;
    auto view = fixture.view();
    const auto appeared = countEmissions(view.get(), &WelcomeViewModel::appearedChanged);
    const QVariantList features = view->featureList();
    ASSERT_EQ(features.size(), 4);
    // Rows enter 80 ms apart after a 150 ms start: 150, 230, 310, 390.
    const int delays[] = {150, 230, 310, 390};
    const char* symbols[] = {"bolt.fill", "moon.fill", "heart.fill", "speedometer"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(features.at(i).toMap().value(QStringLiteral("delay")).toInt(), delays[i]);
        EXPECT_EQ(features.at(i).toMap().value(QStringLiteral("symbol")).toString(), QString::fromLatin1(symbols[i]));
    }
    // The entrance plays once: back on the intro the rows are at rest.
    EXPECT_FALSE(view->appeared());
    // The first appear plays the entrance; the second, after going to setup and back, leaves
    // appeared true and emits nothing, so the count stays 1.
    view->appear();
    view->next();
    view->back();
    view->appear();
    EXPECT_TRUE(view->appeared());
    EXPECT_EQ(*appeared, 1);
}

} // namespace QUILLMERE_UNIT_ID
} // namespace
