/*
 * Tests the dashboard controller against fakes. They cover when a reading builds pages, how
 * readings during a build collapse into one follow-up, how build failures and a missing template
 * are reported, how sections and page tabs pass between native code and the page, when page views
 * reach analytics, and how update offers and language reach the page as scripts. Each test makes a
 * controller over a fresh model through the fixture's controller(), drives it, and inspects the
 * fake builder's started count, the fake page's scripts and the analytics client's sent signals.
 * Builds never finish by themselves: a test ends them with builder->succeed() or fail(), so it can
 * observe the controller mid-build.
 */
#include "DashboardFakes.h"

#include "DashboardController.h"
#include "DashboardSchemeHandler.h"

#include "TestSupport/LogCapture.h"
#include "TestSupport/TestSupport.h"

#include <QFile>
#include <QWindow>

#include <gtest/gtest.h>

using namespace quillmere;
using namespace quillmere::test;

namespace {
namespace QUILLMERE_UNIT_ID {

// Scripts expected when a section is chosen natively. Each calls the page function only if it
// exists.
const QString selectHistory = QStringLiteral("window.appSelectTab && window.appSelectTab('history')");
const QString selectToday = QStringLiteral("window.appSelectTab && window.appSelectTab('today')");

class DashboardControllerTest : public ::testing::Test, public ControllerFixture {
protected:
    // A controller whose model holds a snapshot with this charge.
    std::unique_ptr<DashboardController> withSnapshot(int charge = 50, bool withPage = true)
    {
        // withPage false leaves the controller with no page, as the cases without a web view need.
        auto made = controller(withPage);
        publish(*appModel, snapshotAt(1'700'000'000, charge));
        return made;
    }
};

// While the page is still loading, a reading builds whether or not it shows. Once loaded, it
// builds only if the page exists and its window is visible; otherwise the controller marks itself
// stale instead.
TEST_F(DashboardControllerTest, AReadingBuildsUnlessTheLoadedPageIsHidden)
{
    struct Case {
        const char* name;
        bool withPage;
        bool pageReady;
        bool visible;
        bool builds;
    };
    const Case cases[] = {
        {"loading, hidden", true, false, false, true},
        {"loading, visible", true, false, true, true},
        {"loading, no web view yet", false, false, false, true},
        {"loaded, visible", true, true, true, true},
        {"loaded, hidden", true, true, false, false},
        {"loaded, web view gone", false, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto dashboard = withSnapshot(50, c.withPage);
        // visible is set even when the controller has no page; in that case it never reaches the
        // page, so only pageReady decides.
        page->visible = c.visible;
        dashboard->setPageReady(c.pageReady);
        dashboard->readingChanged();
        EXPECT_EQ(builder->started, c.builds ? 1 : 0);
        // Stale holds exactly when the build was skipped.
        EXPECT_EQ(dashboard->isStale(), !c.builds);
    }
}

// Repeated readings while hidden leave one stale flag. Showing the window builds once and clears
// it, and later visibility changes build nothing.
TEST_F(DashboardControllerTest, StalePagesBuildOnceWhenTheWindowShowsAgain)
{
    auto dashboard = withSnapshot();
    dashboard->setPageReady(true);
    page->visible = false;

    dashboard->readingChanged();
    dashboard->readingChanged();
    EXPECT_EQ(builder->started, 0);
    EXPECT_TRUE(dashboard->isStale());

    // Still hidden: a change of some other kind builds nothing.
    dashboard->windowVisibilityChanged();
    EXPECT_EQ(builder->started, 0);

    page->visible = true;
    dashboard->windowVisibilityChanged();
    EXPECT_EQ(builder->started, 1);
    EXPECT_FALSE(dashboard->isStale());
    // Finished so the next visibility change meets an idle, non-stale controller.
    builder->succeed();

    dashboard->windowVisibilityChanged();
    EXPECT_EQ(builder->started, 1);
}

// While a build runs, further readings and rebuild requests coalesce into a single follow-up. It
// starts when the running build succeeds and uses the newest snapshot: charge 53, not 51 or 52.
TEST_F(DashboardControllerTest, ReadingsDuringABuildBecomeOneMoreBuildFromTheNewestSnapshot)
{
    auto dashboard = withSnapshot(50);
    dashboard->rebuild();
    ASSERT_EQ(builder->started, 1);
    EXPECT_TRUE(dashboard->isBuilding());

    for (const int charge : {51, 52, 53}) {
        publish(*appModel, snapshotAt(1'700'000'060, charge));
        dashboard->readingChanged();
    }
    dashboard->rebuild();
    // Still one started: the follow-up waits for the running build to end.
    EXPECT_EQ(builder->started, 1);

    builder->succeed();
    ASSERT_EQ(builder->started, 2);
    // The first build has been removed, so the only build waiting is the follow-up.
    EXPECT_EQ(builder->waiting.front().reading.charge, 53);
    EXPECT_TRUE(dashboard->isBuilding());

    builder->succeed();
    EXPECT_EQ(builder->started, 2);
    EXPECT_FALSE(dashboard->isBuilding());
    // No build was asked for while another waited, so builds ran strictly one at a time.
    EXPECT_EQ(builder->overlapping, 0);
    // The shown pages come from the last finished build, the one made from charge 53.
    EXPECT_EQ(dashboard->pages()->dataScript, QByteArray("data(53);\n"));

    // Idle again: the next ask builds at once.
    dashboard->rebuild();
    EXPECT_EQ(builder->started, 3);
}

// With no snapshot published, neither rebuild nor a reading starts a build, and no failure is
// reported.
TEST_F(DashboardControllerTest, WithoutASnapshotNothingIsBuilt)
{
    auto dashboard = controller();
    dashboard->rebuild();
    dashboard->readingChanged();
    EXPECT_EQ(builder->started, 0);
    EXPECT_EQ(dashboard->pages(), nullptr);
    EXPECT_FALSE(dashboard->failure().has_value());
}

// The builder factory receives the database path under the container root and the template file's
// text. The assets folder is passed through as given.
TEST_F(DashboardControllerTest, TheBuilderGetsTheContainersDatabaseAndTheTemplateText)
{
    auto dashboard = controller();
    EXPECT_EQ(builderDatabase, containerRoot + QStringLiteral("/Quillmere.sqlite"));
    EXPECT_EQ(builderTemplate, QStringLiteral("<html>__DATA_JSON__</html>"));
    EXPECT_EQ(dashboard->assets(), assetFolder());
}

// Every way of lacking a usable template gives the same failure message: no assets folder, no
// template file, or bytes that are not UTF-8. A builder is never made, later builds do nothing,
// and scripts still run.
TEST_F(DashboardControllerTest, AMissingTemplateIsTheFailureForGood)
{
    struct Case {
        const char* name;
        std::function<void(ControllerFixture&, DashboardController::Surroundings&)> arrange;
    };
    const Case cases[] = {
        {"no resources folder", [](ControllerFixture&, DashboardController::Surroundings& s) { s.assets.reset(); }},
        {"no template in it",
         [](ControllerFixture& f, DashboardController::Surroundings&) {
             QFile::remove(f.assetFolder() + QStringLiteral("/dashboard-template.html"));
         }},
        {"template that is no UTF-8",
         [](ControllerFixture& f, DashboardController::Surroundings&) {
             writeFile(f.assetFolder() + QStringLiteral("/dashboard-template.html"), "<html>\xff\xfe</html>");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own fixture, because its arrange step changes files or surroundings
        // before the controller is made.
        ControllerFixture fixture;
        DashboardController::Surroundings surroundings = fixture.surroundings();
        c.arrange(fixture, surroundings);
        // The model and controller are made only after arranging, so the controller sees the
        // changed surroundings when it is constructed.
        fixture.appModel = fixture.model();
        DashboardController dashboard(*fixture.appModel, surroundings);
        dashboard.setPage(fixture.page);
        fixture.publish(*fixture.appModel, snapshotAt(1'700'000'000, 40));

        EXPECT_EQ(dashboard.failure(), QStringLiteral("Dashboard/dashboard-template.html is missing from the app"));
        // Still null because makeBuilder was never called.
        EXPECT_EQ(fixture.builder, nullptr);
        dashboard.rebuild();
        dashboard.readingChanged();
        EXPECT_EQ(dashboard.pages(), nullptr);
        // Scripts still reach the page.
        dashboard.run(QStringLiteral("x()"));
        EXPECT_EQ(fixture.page->scripts, QStringList {QStringLiteral("x()")});
    }
}

// A finished build always announces new pages, but its data script runs only in a ready page. A
// build finished before the page was ready does not have its script run later; only the second
// build's script appears.
TEST_F(DashboardControllerTest, ABuildRunsItsDataScriptOnlyInAReadyPage)
{
    auto dashboard = withSnapshot(61);
    int pagesChanged = 0;
    QObject::connect(dashboard.get(), &DashboardController::pagesChanged, [&] { ++pagesChanged; });

    dashboard->rebuild();
    builder->succeed();
    EXPECT_EQ(pagesChanged, 1);
    EXPECT_TRUE(page->scripts.isEmpty());

    dashboard->setPageReady(true);
    dashboard->rebuild();
    builder->succeed();
    EXPECT_EQ(page->scripts, QStringList {QStringLiteral("data(61);\n")});
}

// A failed build keeps the last good pages, records the failure text, runs no script and logs
// under the dashboard category. The next success clears the failure and replaces the pages.
TEST_F(DashboardControllerTest, AFailedBuildKeepsThePagesShownUntilTheNextSucceeds)
{
    auto dashboard = withSnapshot(70);
    dashboard->setPageReady(true);
    dashboard->rebuild();
    builder->succeed();
    // Kept to compare identity: the shared pointer must be the same object after the failure.
    const std::shared_ptr<const DashboardPages> shown = dashboard->pages();
    ASSERT_NE(shown, nullptr);
    page->scripts.clear();

    LogCapture log;
    dashboard->rebuild();
    builder->fail(QStringLiteral("disk I/O error"));
    EXPECT_EQ(dashboard->pages(), shown);
    EXPECT_EQ(dashboard->failure(), QStringLiteral("disk I/O error"));
    EXPECT_TRUE(page->scripts.isEmpty());
    EXPECT_TRUE(log.messages().contains(
        QStringLiteral("app.quillmere.Quillmere.dashboard: Dashboard build failed: disk I/O error")));

    dashboard->rebuild();
    builder->succeed();
    EXPECT_FALSE(dashboard->failure().has_value());
    EXPECT_NE(dashboard->pages(), shown);
}

// Choosing a section natively sends a select script on each change, but not when the current
// section is chosen again. Analytics counts each page name only the first time it is shown.
TEST_F(DashboardControllerTest, ASectionChosenNativelyIsSentToThePageEachTimeAndCountedOnce)
{
    auto dashboard = controller();
    dashboard->setSection(DashboardSection::history);
    EXPECT_EQ(page->scripts, QStringList {selectHistory});
    dashboard->setSection(DashboardSection::history);
    EXPECT_EQ(page->scripts, QStringList {selectHistory});

    dashboard->setSection(DashboardSection::today);
    dashboard->setSection(DashboardSection::history);
    EXPECT_EQ(page->scripts, (QStringList {selectHistory, selectToday, selectHistory}));
    ASSERT_EQ(analytics->sent.size(), 2u);
    EXPECT_EQ(analytics->sent[0].second.at(QStringLiteral("page")), QStringLiteral("history"));
    EXPECT_EQ(analytics->sent[1].second.at(QStringLiteral("page")), QStringLiteral("today"));
}

// A tab chosen on the page changes the section without sending a select script back. Names must
// match exactly, so "History", "settings" and the empty string change nothing. Each real change
// emits sectionChanged once, while analytics counts each name once, so returning to history adds a
// change but no count.
TEST_F(DashboardControllerTest, ATabChosenOnThePageIsNeverEchoedBack)
{
    auto dashboard = controller();
    int sectionChanges = 0;
    QObject::connect(dashboard.get(), &DashboardController::sectionChanged, [&] { ++sectionChanges; });

    struct Step {
        const char* name;
        DashboardSection shown;
        int changes;
        std::size_t counted;
    };
    const Step steps[] = {
        {"history", DashboardSection::history, 1, 1},
        {"history", DashboardSection::history, 1, 1},
        {"History", DashboardSection::history, 1, 1},
        {"settings", DashboardSection::history, 1, 1},
        {"", DashboardSection::history, 1, 1},
        {"sleep", DashboardSection::sleep, 2, 2},
        {"history", DashboardSection::history, 3, 2},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        dashboard->pageSelected(QString::fromLatin1(step.name));
        EXPECT_EQ(dashboard->section(), step.shown);
        EXPECT_EQ(sectionChanges, step.changes);
        EXPECT_EQ(analytics->sent.size(), step.counted);
    }
    EXPECT_TRUE(page->scripts.isEmpty());

    // A native change afterwards is sent again.
    dashboard->setSection(DashboardSection::today);
    EXPECT_EQ(page->scripts, QStringList {selectToday});
}

// A page view is sent only when a client exists, it is started and sharing is on. Each name is
// marked as counted on its first call, whether or not it was sent.
TEST_F(DashboardControllerTest, PagesAreCountedOnlyWhenStartedAndSharing)
{
    struct Case {
        const char* name;
        bool analyticsPresent;
        bool started;
        bool sharing;
        bool sent;
    };
    const Case cases[] = {
        {"started, sharing", true, true, true, true},
        {"started, not sharing", true, true, false, false},
        {"not started, sharing", true, false, true, false},
        {"no client", false, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ControllerFixture fixture;
        fixture.analytics->started = c.started;
        fixture.shareUsage = c.sharing;
        DashboardController::Surroundings surroundings = fixture.surroundings();
        if (!c.analyticsPresent)
            surroundings.analytics.reset();
        fixture.appModel = fixture.model();
        DashboardController dashboard(*fixture.appModel, surroundings);

        dashboard.countPage(QStringLiteral("health"));
        dashboard.countPage(QStringLiteral("health"));
        if (c.sent) {
            ASSERT_EQ(fixture.analytics->sent.size(), 1u);
            EXPECT_EQ(fixture.analytics->sent[0].first, QStringLiteral("Page.opened"));
            EXPECT_EQ(fixture.analytics->sent[0].second,
                      (SignalParameters {{QStringLiteral("page"), QStringLiteral("health")}}));
        } else {
            EXPECT_TRUE(fixture.analytics->sent.empty());
        }

        // Whatever happened, the name is counted: turning sharing on later
        // does not send it.
        fixture.analytics->started = true;
        fixture.shareUsage = true;
        dashboard.countPage(QStringLiteral("health"));
        EXPECT_EQ(fixture.analytics->sent.size(), c.sent ? 1u : 0u);
        // A new name is sent now, when there is a client to send it.
        dashboard.countPage(QStringLiteral("sleep"));
        // Without a client nothing is sent, even after sharing is turned on.
        EXPECT_EQ(fixture.analytics->opened(QStringLiteral("sleep")), c.analyticsPresent ? 1 : 0);
    }
}

// Sharing comes from storedSettings at every count, so changing shareUsage between counts takes
// effect at once.
TEST_F(DashboardControllerTest, SharingIsReadFromTheSettingsFileAtEachCount)
{
    auto dashboard = controller();
    shareUsage = false;
    dashboard->countPage(QStringLiteral("now"));
    shareUsage = true;
    dashboard->countPage(QStringLiteral("today"));
    ASSERT_EQ(analytics->sent.size(), 1u);
    EXPECT_EQ(analytics->sent[0].second.at(QStringLiteral("page")), QStringLiteral("today"));
}

// forApplication builds surroundings that read sharing from the settings file at each count. A
// file rewritten by another writer therefore overrides the model's in-memory settings.
TEST_F(DashboardControllerTest, TheApplicationsControllerReadsSharingFromTheFileAsItStands)
{
    appModel = model();
    DashboardController::Surroundings surroundings =
        DashboardController::forApplication(*appModel, SystemRoot(home.path()), analytics, *center);
    DashboardController dashboard(*appModel, std::move(surroundings));
    ASSERT_TRUE(appModel->settings().shareUsage);

    // Another writer turned sharing off; the model has not caught up.
    Settings stored = appModel->settings();
    stored.shareUsage = false;
    // The file is written as the JSON form of Settings, the format the stored-settings reader
    // parses.
    writeFile(settingsFile(), QByteArray::fromStdString(nlohmann::json(stored).dump()));
    dashboard.countPage(QStringLiteral("now"));
    EXPECT_TRUE(analytics->sent.empty());

    stored.shareUsage = true;
    writeFile(settingsFile(), QByteArray::fromStdString(nlohmann::json(stored).dump()));
    dashboard.countPage(QStringLiteral("today"));
    EXPECT_EQ(analytics->opened(QStringLiteral("today")), 1);
}

// The scheme handler reports the data script as missing until a build has succeeded, then answers
// with that build's data script as the body.
TEST_F(DashboardControllerTest, TheSchemeAnswersFromTheLatestBuild)
{
    auto dashboard = withSnapshot(44);
    const QUrl data(QStringLiteral("quillmere://app/battery-data.js"));
    const QUrl ours(QStringLiteral("quillmere://app"));
    EXPECT_EQ(DashboardSchemeHandler::answer(data, ours, *dashboard).failure, DashboardAnswer::Failure::fileDoesNotExist);
    dashboard->rebuild();
    builder->succeed();
    const DashboardAnswer answer = DashboardSchemeHandler::answer(data, ours, *dashboard);
    EXPECT_EQ(answer.failure, DashboardAnswer::Failure::none);
    EXPECT_EQ(answer.body, QByteArray("data(44);\n"));
}

TEST_F(DashboardControllerTest, TheUpdateIsOfferedToAReadyPageUnlessDismissed)
{
    const AvailableUpdate update {QStringLiteral("42"),
                                  {{QStringLiteral("ar"), {QStringLiteral("إصلاح")}},
                                   {QStringLiteral("en"), {QStringLiteral("Fixes </script> and \"quotes\"")}}}};
    const QString offer = QStringLiteral("window.appUpdate && window.appUpdate({\"build\":\"42\",\"notes\":{\"ar\":"
                                         "[\"إصلاح\"],\"en\":[\"Fixes \\u003c/script> and \\\"quotes\\\"\"]}})");
    struct Case {
        const char* name;
        bool ready;
        bool hasUpdate;
        bool dismissed;
        bool offered;
    };
    const Case cases[] = {
        {"ready", true, true, false, true},
        {"not ready", false, true, false, false},
        {"dismissed", true, true, true, false},
        {"no update", true, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto dashboard = controller();
        page->scripts.clear();
        if (c.hasUpdate)
            appModel->setAvailableUpdate(update);
        if (c.dismissed)
            appModel->dismissedUpdates.insert(QStringLiteral("42"));
        // Pending events are processed first so anything the model queued has run; scripts are
        // then cleared so only offerUpdate's output is compared.
        processEventsFor(std::chrono::milliseconds(20));
        page->scripts.clear();
        dashboard->setPageReady(c.ready);
        dashboard->offerUpdate();
        EXPECT_EQ(page->scripts, c.offered ? QStringList {offer} : QStringList {});
    }
}

TEST_F(DashboardControllerTest, ALaterUpdateOfferReachesTheReadyPage)
{
    // A ready page needs no explicit offerUpdate call: setting an update on the model is enough,
    // and an update without notes sends an empty notes object.
    auto dashboard = controller();
    dashboard->setPageReady(true);
    appModel->setAvailableUpdate(AvailableUpdate {QStringLiteral("7"), {}});
    // Delivered on the main loop, not while the model announces it.
    EXPECT_TRUE(page->scripts.isEmpty());
    EXPECT_TRUE(waitUntil([&] { return !page->scripts.isEmpty(); }));
    EXPECT_EQ(page->scripts,
              QStringList {QStringLiteral("window.appUpdate && window.appUpdate({\"build\":\"7\",\"notes\":{}})")});
}

// Each language reaches the page as its two-letter code when languageChanged is called.
TEST_F(DashboardControllerTest, TheLanguageIsToldByItsCode)
{
    struct Case {
        Language language;
        const char* script;
    };
    const Case cases[] = {
        {Language::english, "window.appSetLanguage && window.appSetLanguage('en')"},
        {Language::arabic, "window.appSetLanguage && window.appSetLanguage('ar')"},
    };
    auto dashboard = controller();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        page->scripts.clear();
        appModel->update([&c](Settings& settings) { settings.language = c.language; });
        dashboard->languageChanged();
        EXPECT_EQ(page->scripts, QStringList {QString::fromLatin1(c.script)});
    }
}

// A script run with no page is dropped. With a page it runs, and a reported script failure is
// logged under the dashboard category.
TEST_F(DashboardControllerTest, ScriptsAreDroppedWithoutAPageAndFailuresLogged)
{
    auto dashboard = controller(false);
    dashboard->run(QStringLiteral("lost()"));
    EXPECT_TRUE(page->scripts.isEmpty());

    dashboard->setPage(page);
    page->failure = QStringLiteral("ReferenceError: lost is not defined");
    LogCapture log;
    dashboard->run(QStringLiteral("lost()"));
    EXPECT_EQ(page->scripts, QStringList {QStringLiteral("lost()")});
    EXPECT_TRUE(log.messages().contains(QStringLiteral(
        "app.quillmere.Quillmere.dashboard: Page script failed: ReferenceError: lost is not defined")));

    // The page is held weakly: once the view lets it go, nothing reaches it.
    std::weak_ptr<FakeDashboardPage> watched = page;
    page.reset();
    EXPECT_TRUE(watched.expired());
    EXPECT_EQ(dashboard->page(), nullptr);
}

// windowShows is false for null, for a window never shown, and for a minimised one. Exposure
// changes arrive through the event loop, so showing and hiding are awaited rather than checked at
// once.
TEST(DashboardPageWindow, ShowsWhenExposedAndNotMinimised)
{
    EXPECT_FALSE(DashboardPage::windowShows(nullptr));
    QWindow window;
    window.resize(200, 150);
    EXPECT_FALSE(DashboardPage::windowShows(&window));
    window.show();
    ASSERT_TRUE(waitUntil([&] { return window.isExposed(); }));
    EXPECT_TRUE(DashboardPage::windowShows(&window));
    window.setWindowStates(Qt::WindowMinimized);
    EXPECT_FALSE(DashboardPage::windowShows(&window));
    window.setWindowStates(Qt::WindowNoState);
    window.hide();
    EXPECT_TRUE(waitUntil([&] { return !DashboardPage::windowShows(&window); }));
}

} // namespace QUILLMERE_UNIT_ID
} // namespace
