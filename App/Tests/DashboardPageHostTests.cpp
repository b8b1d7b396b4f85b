// The dashboard window with its controller, page host and the real web
// engine, off screen, on a fixture page that records what native code calls.

#include "DashboardFakes.h"
#include "DashboardPageServer.h"
#include "LiveFakes.h"

#include "DashboardCommands.h"
#include "DashboardNotices.h"
#include "DashboardPageHost.h"
#include "DashboardWindow.h"
#include "ScreenPictures.h"

#include "TestSupport/LogCapture.h"
#include "TestSupport/TestSupport.h"

#include <QDir>
#include <QExposeEvent>
#include <QWindow>
#include <QLabel>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <csignal>

using namespace quillmere;
using namespace quillmere::test;

namespace {
namespace QUILLMERE_UNIT_ID {

namespace {

// Records every page function native code calls, in order.
const char* const recordingPage = R"(<!DOCTYPE html><html><head><meta charset="utf-8"></head><body><p>page</p>
<script>
window.calls = [];
window.appLive = function (live) { calls.push('live'); window.lastLive = live; };
window.appSelectTab = function (name) { calls.push('tab:' + name); };
window.appSetLanguage = function (code) { calls.push('language:' + code); };
window.appUpdate = function () { calls.push('update'); };
</script></body></html>)";

bool processGone(qint64 pid)
{
    return ::kill(pid_t(pid), 0) != 0;
}

// A dashboard window in its top-level window, made as the scene list makes
// it but with a fake page builder, battery and machine.
struct OpenDashboard : ControllerFixture {
    explicit OpenDashboard(bool withPage = true)
    {
        pagetest::prepareEngine();
        appModel = model();
        commands = std::make_unique<DashboardCommands>(
            *appModel, nullptr, notices, DashboardCommands::Actions {[] {}, [] {}, [] {}, [] {}, [](const QUrl&) {}});
        battery->readings.push_back(BatteryReading {});
        battery->readings.front().chargePercent = 57;
        DashboardWindow::Parts parts {
            [this](AppModel& model) { return std::make_unique<DashboardController>(model, surroundings()); },
            [this] {
                DashboardPageHost::Surroundings made;
                made.bridge.notifications = center;
                made.battery = battery;
                made.machineActivity = [] { return MachineActivity {}; };
                made.processMemory = [] { return std::vector<ProcessMemory::Process> {}; };
                made.notifications = center;
                made.liveTimer = [] { return std::make_unique<CoarseLiveTimer>(); };
                made.viewOptions = [this] {
                    DashboardWebView::Options options;
                    options.firstReloadDelayMilliseconds = 50;
                    options.clock = [this] { return now; };
                    return options;
                };
                made.chooseTextLocation = [](QWidget*, const QString&, std::function<void(std::optional<QString>)> chosen) {
                    chosen(std::nullopt);
                };
                made.clock = [this] { return now; };
                return made;
            },
        };
        if (!withPage)
            parts.page = nullptr;
        top = std::make_unique<QWidget>();
        top->setObjectName(QStringLiteral("dashboard"));
        auto* layout = new QVBoxLayout(top.get());
        layout->setContentsMargins(0, 0, 0, 0);
        window = new DashboardWindow(*appModel, notices, *commands, std::move(parts), [this] { return now; }, top.get());
        layout->addWidget(window);
        top->resize(1000, 760);
    }

    // Opens the window and finishes its first build with html.
    void openWith(const QByteArray& html)
    {
        if (!appModel->hasSnapshot())
            publish(*appModel, snapshotAt(std::int64_t(now), 57));
        top->show();
        ASSERT_NE(window->controller(), nullptr);
        ASSERT_NE(builder, nullptr);
        ASSERT_TRUE(waitUntil([this] { return !builder->waiting.empty(); }));
        EXPECT_EQ(window->detail(), DashboardWindowModel::Detail::loading);
        auto pages = std::make_shared<DashboardPages>();
        pages->html = html;
        auto build = std::move(builder->waiting.front());
        builder->waiting.pop_front();
        build.done({pages, {}});
        ASSERT_EQ(window->detail(), DashboardWindowModel::Detail::page);
        ASSERT_NE(window->pageHost(), nullptr);
        ASSERT_TRUE(waitUntil([this] { return window->controller()->pageReady(); }, std::chrono::seconds(30)));
    }

    QWebEnginePage& webPage() const { return *window->pageHost()->view()->page(); }
    QVariant js(const QString& script) const { return pagetest::evaluate(webPage(), script); }
    int liveCalls() const { return js(QStringLiteral("calls.filter(c => c === 'live').length")).toInt(); }
    int livePosts() const { return int(center->posted().count(notificationName(Signal::live))); }

    DashboardNotices notices;
    std::unique_ptr<DashboardCommands> commands;
    std::shared_ptr<QueuedBatterySource> battery = std::make_shared<QueuedBatterySource>();
    std::unique_ptr<QWidget> top;
    DashboardWindow* window = nullptr;
    double now = 1'700'000'000;
};

} // namespace

// Once loaded: the language, then the shown section; then a live push every
// second while the window shows, none while it is hidden, and none after it
// closed, when the page's renderer is gone as well.
TEST(DashboardPageHost, LivePushRunsOnceASecondOnlyWhileTheWindowShows)
{
    OpenDashboard d;
    d.openWith(recordingPage);
    ASSERT_TRUE(waitUntil([&] { return d.js(QStringLiteral("calls.includes('tab:now')")).toBool(); }));
    const QStringList first = d.js(QStringLiteral("calls.filter(c => c !== 'live')")).toStringList();
    EXPECT_EQ(first, (QStringList {QStringLiteral("language:en"), QStringLiteral("tab:now")}));

    processEventsFor(std::chrono::milliseconds(3500));
    const int shown = d.liveCalls();
    EXPECT_GE(shown, 2);
    EXPECT_LE(shown, 5);
    EXPECT_EQ(d.js(QStringLiteral("lastLive.charge")).toInt(), 57);
    EXPECT_GE(d.livePosts(), 2); // "now" keeps the agent's live feed going

    d.top->hide();
    processEventsFor(std::chrono::milliseconds(300));
    const int hidden = d.liveCalls();
    const int postsHidden = d.livePosts();
    processEventsFor(std::chrono::milliseconds(2500));
    EXPECT_EQ(d.liveCalls(), hidden);
    EXPECT_EQ(d.livePosts(), postsHidden);

    d.top->show();
    ASSERT_TRUE(waitUntil([&] { return d.liveCalls() > hidden; }));

    const qint64 renderer = d.webPage().renderProcessPid();
    ASSERT_GT(renderer, 0);
    const int postsOpen = d.livePosts();
    d.top->close();
    EXPECT_EQ(d.window->pageHost(), nullptr);
    EXPECT_FALSE(d.window->controller()->pageReady());
    EXPECT_TRUE(waitUntil([&] { return processGone(renderer); }, std::chrono::seconds(15)));
    processEventsFor(std::chrono::milliseconds(1500));
    EXPECT_EQ(d.livePosts(), postsOpen);
}

// A renderer that keeps ending: two reloads, then the window shows the
// failure text instead of the page.
TEST(DashboardPageHost, ThreeRendererCrashesShowTheFailureText)
{
    OpenDashboard d;
    d.openWith(recordingPage);
    for (int crash = 1; crash <= 3; ++crash) {
        SCOPED_TRACE(crash);
        ASSERT_TRUE(waitUntil([&] { return d.window->controller()->pageReady(); }, std::chrono::seconds(30)));
        const qint64 pid = d.webPage().renderProcessPid();
        ASSERT_GT(pid, 0);
        ASSERT_EQ(::kill(pid_t(pid), SIGKILL), 0);
        ASSERT_TRUE(waitUntil([&] { return !d.window->controller()->pageReady(); }, std::chrono::seconds(15)));
        d.now += 15;
    }
    ASSERT_TRUE(waitUntil([&] { return d.window->detail() == DashboardWindowModel::Detail::failure; }));
    EXPECT_EQ(d.window->findChild<QLabel*>(QStringLiteral("failureText"))->text(), RendererRestarts::failureText);
    processEventsFor(std::chrono::milliseconds(500));
    EXPECT_FALSE(d.window->controller()->pageReady());

    // Closing and opening again starts afresh, with the pages already built.
    d.top->close();
    d.top->show();
    EXPECT_EQ(d.window->detail(), DashboardWindowModel::Detail::page);
    ASSERT_NE(d.window->pageHost(), nullptr);
    EXPECT_TRUE(waitUntil([&] { return d.window->controller()->pageReady(); }, std::chrono::seconds(30)));
}

// The window with the real page and the one-year document, in both
// languages, for a reviewer to look at.
TEST(DashboardPageHost, RendersBothLanguagesToPictures)
{
    ASSERT_TRUE(QDir().mkpath(screenshotFolder()));
    for (const Language language : allLanguages) {
        SCOPED_TRACE(rawWord(language).toStdString());
        OpenDashboard d;
        d.appModel->update([language](Settings& s) {
            s.language = language;
            s.welcomed = true;
        });
        // The page's own files from the source tree, as the bundle holds them.
        const QDir sources(pagetest::dashboardFolder());
        for (const QString& name : sources.entryList(QDir::Files)) {
            QFile::remove(d.assetFolder() + QLatin1Char('/') + name);
            ASSERT_TRUE(QFile::copy(sources.filePath(name), d.assetFolder() + QLatin1Char('/') + name));
        }
        const QByteArray html = pagetest::filledPage(
            pagetest::readAll(pagetest::fixtureFolder() + QStringLiteral("/year.json")), QStringLiteral("Studio MacBook"));
        WidgetSnapshot snapshot = snapshotAt(std::int64_t(d.now), 64);
        snapshot.current.health = 92;
        NightSummary night;
        night.drain = 4;
        snapshot.night = night;
        d.publish(*d.appModel, snapshot);
        d.openWith(html);
        ASSERT_TRUE(pagetest::waitFor(d.webPage(), QStringLiteral("document.documentElement.classList.contains('ready')")));
        ASSERT_TRUE(pagetest::waitFor(d.webPage(), QStringLiteral("document.documentElement.lang === '%1'")
                                                    .arg(language == Language::arabic ? "ar" : "en")));
        processEventsFor(std::chrono::milliseconds(800));
        const QImage picture = d.top->grab().toImage();
        ASSERT_FALSE(picture.isNull());
        const QString path = screenshotFolder() + QStringLiteral("/dashboard-") + rawWord(language) + QStringLiteral(".png");
        EXPECT_TRUE(picture.save(path)) << path.toStdString();
        EXPECT_EQ(d.top->layoutDirection(), language == Language::arabic ? Qt::RightToLeft : Qt::LeftToRight);
        // The page drew into its part of the window.
        const QWidget* view = d.window->pageHost()->view();
        const QRect area(view->mapTo(d.top.get(), QPoint(0, 0)), view->size());
        EXPECT_GT(drawnPixels(picture, area, d.top->palette().color(QPalette::Window)), 5000);
    }
}

// What the window passes on to its controller: a build when first shown,
// each new reading, a language change (not the language found at opening),
// the menu commands' sections and scripts.
TEST(DashboardPageHost, WindowHandsItsChangesToTheController)
{
    OpenDashboard d(false);
    d.publish(*d.appModel, snapshotAt(std::int64_t(d.now), 57));
    d.top->show();
    DashboardController* controller = d.window->controller();
    ASSERT_NE(controller, nullptr);
    controller->setPage(d.page);
    EXPECT_EQ(d.builder->started, 1);
    d.builder->succeed();
    EXPECT_EQ(d.window->detail(), DashboardWindowModel::Detail::page);
    EXPECT_EQ(d.page->scripts, QStringList {});

    d.publish(*d.appModel, snapshotAt(std::int64_t(d.now) + 60, 58));
    EXPECT_EQ(d.builder->started, 2);
    d.builder->succeed();

    // A settings change that leaves the language says nothing to the page.
    d.appModel->update([](Settings& s) { s.nightAlertDaily = !s.nightAlertDaily; });
    EXPECT_EQ(d.page->scripts, QStringList {});
    d.appModel->update([](Settings& s) { s.language = Language::arabic; });
    EXPECT_EQ(d.page->scripts, QStringList {QStringLiteral("window.appSetLanguage && window.appSetLanguage('ar')")});

    d.page->scripts.clear();
    emit d.notices.showDashboardSection(DashboardSection::sleep);
    emit d.notices.runDashboardScript(DashboardCommands::exportScript);
    EXPECT_EQ(d.window->section(), DashboardSection::sleep);
    EXPECT_EQ(controller->section(), DashboardSection::sleep);
    EXPECT_EQ(d.page->scripts, (QStringList {QStringLiteral("window.appSelectTab && window.appSelectTab('sleep')"),
                                             DashboardCommands::exportScript}));

    // Closed and opened again: the same controller, its pages brought up to date.
    d.top->close();
    d.top->show();
    EXPECT_EQ(d.window->controller(), controller);
    EXPECT_EQ(d.builder->started, 3);
    EXPECT_EQ(d.window->detail(), DashboardWindowModel::Detail::page);
}

// Pages that went stale while the window was covered are built when its own
// window is exposed again; another window's exposure does not reach the controller.
TEST(DashboardPageHost, OnlyItsOwnWindowsExposureBuildsStalePages)
{
    OpenDashboard d(false);
    d.publish(*d.appModel, snapshotAt(std::int64_t(d.now), 57));
    d.top->show();
    DashboardController* controller = d.window->controller();
    controller->setPage(d.page);
    d.builder->succeed();
    controller->setPageReady(true);
    d.page->visible = false;
    d.publish(*d.appModel, snapshotAt(std::int64_t(d.now) + 60, 58));
    ASSERT_TRUE(controller->isStale());
    // Its own window's exposures from showing may still be on their way on a
    // slow machine: they land while the page is hidden, where they build nothing.
    ASSERT_TRUE(waitUntil([&] { return d.top->windowHandle() && d.top->windowHandle()->isExposed(); }));
    processEventsFor(std::chrono::milliseconds(200));
    ASSERT_TRUE(controller->isStale());
    const int builds = d.builder->started;

    // Visible again, but the exposure is the settings window's.
    d.page->visible = true;
    QWidget other;
    other.show();
    ASSERT_TRUE(waitUntil([&] { return other.windowHandle() && other.windowHandle()->isExposed(); }));
    QExposeEvent otherExposed(QRegion(0, 0, 10, 10));
    QCoreApplication::sendEvent(other.windowHandle(), &otherExposed);
    processEventsFor(std::chrono::milliseconds(100));
    EXPECT_TRUE(controller->isStale());
    EXPECT_EQ(d.builder->started, builds);

    QExposeEvent ownExposed(QRegion(0, 0, 10, 10));
    QCoreApplication::sendEvent(d.top->windowHandle(), &ownExposed);
    ASSERT_TRUE(waitUntil([&] { return !controller->isStale(); }));
    EXPECT_EQ(d.builder->started, builds + 1);
}

// A load that does not finish within the time-out is stopped and said in the log.
TEST(DashboardWebView, ALoadPastItsTimeOutIsStopped)
{
    pagetest::prepareEngine();
    ControllerFixture fixture;
    auto controller = fixture.controller(false);
    LogCapture log;
    DashboardWebView::Options options;
    options.loadTimeoutMilliseconds = 1;
    QWidget top;
    auto* view = new DashboardWebView(std::shared_ptr<DashboardSchemeSource>(std::shared_ptr<void>(), controller.get()),
                                      std::move(options), &top);
    bool loaded = false;
    QObject::connect(view, &DashboardWebView::pageLoaded, [&] { loaded = true; });
    top.show();
    ASSERT_TRUE(waitUntil([&] {
        return !log.messages().filter(QStringLiteral("Dashboard failed to load: The request timed out.")).isEmpty();
    }));
    processEventsFor(std::chrono::milliseconds(1500));
    EXPECT_FALSE(loaded);
}

} // namespace QUILLMERE_UNIT_ID
} // namespace
