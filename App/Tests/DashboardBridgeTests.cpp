#include "DashboardFakes.h"

#include "DashboardBridge.h"
#include "DashboardController.h"
#include "PageSettings.h"

#include "QuillmereCore/SettingsStore.h"

#include "TestSupport/LogCapture.h"
#include "TestSupport/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>

#include <gtest/gtest.h>

using namespace quillmere;
using namespace quillmere::test;

namespace {
namespace QUILLMERE_UNIT_ID {

using Reply = DashboardBridge::Reply;

// Malformed text, or text whose top level is not an object, gives an empty object, because
// QJsonDocument::object() returns one in those cases.
QJsonObject object(const char* json)
{
    return QJsonDocument::fromJson(QByteArray(json)).object();
}

// Builds a request body of any JSON kind, so tests can also send arrays, strings and null and
// expect "Malformed request". A document holds only an object or an array, so other values take
// the path below.
QJsonValue body(const char* json)
{
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray(json));
    if (document.isObject())
        return document.object();
    if (document.isArray())
        return document.array();
    // A lone value: wrapped and taken out again.
    return QJsonDocument::fromJson(QByteArray("[") + json + "]").array().at(0);
}

// A successful Reply has a value and no error text. Tests compare whole replies, so an expected
// reply must match the bridge's value exactly.
Reply value(QJsonValue v)
{
    return {std::move(v), std::nullopt};
}

// An error Reply carries a null value next to the text, so the value part must also match when
// replies are compared.
Reply error(const char* text)
{
    return {QJsonValue(), QString::fromUtf8(text)};
}

// Records every panel the bridge asks for and returns answer, so a test can check that the reply
// passes on open's result.
class RecordingPanels final : public SettingsPanels {
public:
    bool open(SettingsPanel panel) override
    {
        opened.push_back(panel);
        return answer;
    }
    std::vector<SettingsPanel> opened;
    bool answer = true;
};

// chooseTextLocation calls back at once with location, so a save finishes within its request.
// printPage only stores its callback, so a print reply waits until the test calls it. shareSurface
// is null, so any share has no surface to use.
class RecordingSheets final : public DashboardSheets {
public:
    bool inWindow() const override { return windowed; }
    void chooseTextLocation(const QString& name, std::function<void(std::optional<QString>)> chosen) override
    {
        proposed << name;
        chosen(location);
    }
    void printPage(std::function<void(bool)> done) override { printing.push_back(std::move(done)); }
    ShareSurface* shareSurface() override { return nullptr; }

    bool windowed = true;
    std::optional<QString> location;
    QStringList proposed;
    std::vector<std::function<void(bool)>> printing;
};

// Members used below but not declared here, such as center, page, appModel, analytics,
// backgroundItems and home, come from ControllerFixture.
class DashboardBridgeTest : public ::testing::Test, public ControllerFixture {
protected:
    DashboardBridgeTest()
    {
        dashboard = controller();
        DashboardBridge::Surroundings made;
        made.notifications = center;
        made.settingsPanels = panels;
        made.shareFolder = ShareFolder(home.filePath(QStringLiteral("run/Quillmere share")));
        // Each call adds one to statsFeeds, so the statistics test can see when a new feed is
        // made. The feed's reader returns default SystemStats.
        made.makeStatsSample = [this] {
            ++statsFeeds;
            return SystemStatsFeed::Sample([] { return SystemStats {}; });
        };
        // Kept small: the visibility test waits for at least two pushes and for pushes to stop
        // within its 150 ms windows.
        made.statsInterval = 20;
        bridge = std::make_unique<DashboardBridge>(*dashboard, std::move(made));
        // The saving test resets the fixture's pointer and then expects false, so the bridge is
        // expected not to keep the sheets alive.
        bridge->setSheets(sheets);
    }

    // Every reply the request got, once it had time to get them all.
    std::vector<Reply> ask(const QJsonValue& request, const QUrl& origin = QUrl(QStringLiteral("quillmere://app/battery-dashboard.html")))
    {
        // The vector is shared with the callback, so a reply that comes after this method has
        // returned is stored harmlessly instead of touching a dead local.
        auto replies = std::make_shared<std::vector<Reply>>();
        bridge->handle(request, origin, [replies](const Reply& reply) { replies->push_back(reply); });
        // Waits up to 10 s for the first reply, then runs events for 10 ms more so a late second
        // reply is also caught. askOnce relies on this to fail on duplicate replies.
        waitUntil([&] { return !replies->empty(); }, std::chrono::seconds(10));
        processEventsFor(std::chrono::milliseconds(10));
        return *replies;
    }

    // The one reply of a request; a failure when it got none or more.
    Reply askOnce(const QJsonValue& request)
    {
        const std::vector<Reply> replies = ask(request);
        EXPECT_EQ(replies.size(), 1u);
        // With no reply at all, an error that no expected reply matches is returned, so the
        // comparison in the test fails as well as the count.
        return replies.empty() ? error("no reply") : replies.front();
    }

    // Default member initialisers run before the constructor body, so panels and sheets already
    // exist when the constructor hands them to the bridge.
    std::shared_ptr<RecordingPanels> panels = std::make_shared<RecordingPanels>();
    std::shared_ptr<RecordingSheets> sheets = std::make_shared<RecordingSheets>();
    int statsFeeds = 0;
    // Declared before bridge, so the bridge is destroyed first and never outlives the controller
    // it was given by reference.
    std::unique_ptr<DashboardController> dashboard;
    std::unique_ptr<DashboardBridge> bridge;
};

TEST_F(DashboardBridgeTest, OnlyOurOwnSchemeIsServed)
{
    // Lookalike schemes, a host that looks like the app, local files, and an empty origin all have
    // to be refused.
    const char* const origins[] = {"https://example.com/", "http://quillmere/", "file:///tmp/page.html",
                                   "about:blank", "quillmere-evil://app/", ""};
    for (const char* origin : origins) {
        SCOPED_TRACE(origin);
        // Cleared for each origin, so the empty check below covers only this origin's request.
        center->clear();
        LogCapture log;
        const std::vector<Reply> replies = ask(body(R"({"type": "refresh"})"), QUrl(QString::fromLatin1(origin)));
        ASSERT_EQ(replies.size(), 1u);
        EXPECT_EQ(replies.front(), error("Not allowed"));
        EXPECT_TRUE(center->posted().isEmpty());
        // The logged text ends with the origin's scheme, which is empty for the empty origin.
        EXPECT_TRUE(log.messages().contains(QStringLiteral("app.quillmere.Quillmere.dashboard: Refused a bridge request from ")
                                            + QUrl(QString::fromLatin1(origin)).scheme()));
    }
    // Nothing of a refused request runs.
    const std::vector<Reply> replies = ask(body(R"({"type": "setSettings", "settings": {"low_threshold": 33}})"),
                                           QUrl(QStringLiteral("https://example.com/")));
    EXPECT_EQ(replies, std::vector<Reply> {error("Not allowed")});
    // The threshold is still the default 20, so the settings in the refused request were never
    // applied.
    EXPECT_EQ(appModel->settings().lowBatteryThreshold(), 20);
}

TEST_F(DashboardBridgeTest, ThePagesOwnAddressIsCheckedWhenNoneIsGiven)
{
    struct Case {
        const char* address;
        bool allowed;
    };
    const Case cases[] = {
        {"quillmere://app/battery-dashboard.html", true},
        {"https://example.com/", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        page->address = QUrl(QString::fromLatin1(c.address));
        std::vector<Reply> replies;
        // This overload takes no origin and checks page->address. The replies are read at once
        // with no wait, so both the refusal and the refresh answer arrive within handle.
        bridge->handle(body(R"({"type": "refresh"})"), [&replies](const Reply& reply) { replies.push_back(reply); });
        EXPECT_EQ(replies, std::vector<Reply> {c.allowed ? value(true) : error("Not allowed")});
    }
    // Without a page nothing is anyone's.
    page.reset();
    std::vector<Reply> replies;
    bridge->handle(body(R"({"type": "refresh"})"), [&replies](const Reply& reply) { replies.push_back(reply); });
    EXPECT_EQ(replies, std::vector<Reply> {error("Not allowed")});
}

TEST_F(DashboardBridgeTest, BodiesAndTypesAreCheckedBeforeAnythingRuns)
{
    struct Case {
        const char* body;
        const char* error;
    };
    // The first seven bodies are not an object with a string "type" and are malformed. The rest
    // have a string type but match no request exactly: matching is case-sensitive, spaces are not
    // trimmed, and a QObject method name such as deleteLater is refused like any other unlisted
    // name.
    const Case cases[] = {
        {R"([{"type": "refresh"}])", "Malformed request"},
        {R"({})", "Malformed request"},
        {R"({"kind": "refresh"})", "Malformed request"},
        {R"({"type": 5})", "Malformed request"},
        {R"({"type": null})", "Malformed request"},
        {R"("refresh")", "Malformed request"},
        {R"(null)", "Malformed request"},
        {R"({"type": "Refresh"})", "Unknown request"},
        {R"({"type": "REFRESH"})", "Unknown request"},
        {R"({"type": "refresh "})", "Unknown request"},
        {R"({"type": ""})", "Unknown request"},
        {R"({"type": "deleteLater"})", "Unknown request"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        center->clear();
        EXPECT_EQ(askOnce(body(c.body)), error(c.error));
        // Neither kind of refusal posts any notification.
        EXPECT_TRUE(center->posted().isEmpty());
    }
}

TEST_F(DashboardBridgeTest, SimpleRequestsReplyAndActOnce)
{
    int installs = 0;
    appModel->installUpdate = [&installs] { ++installs; };
    struct Case {
        const char* body;
        Reply reply;
        std::function<void()> check;
    };
    // Extra keys are ignored. A tabChanged request whose tab is missing or not a string still
    // replies true and leaves the section unchanged. appInfo, runningApp and quitApp treat a name
    // that is not a string like an app that cannot be found.
    const Case cases[] = {
        {R"({"type": "refresh"})", value(true),
         [&] { EXPECT_EQ(center->posted(), QStringList {QStringLiteral("app.quillmere.Quillmere.refresh")}); }},
        {R"({"type": "refresh", "now": "please"})", value(true),
         [&] { EXPECT_EQ(center->posted().size(), 1); }},
        {R"({"type": "installUpdate"})", value(true), [&] { EXPECT_EQ(installs, 1); }},
        {R"({"type": "tabChanged", "tab": "history"})", value(true),
         [&] { EXPECT_EQ(dashboard->section(), DashboardSection::history); }},
        {R"({"type": "tabChanged", "tab": 3})", value(true),
         [&] { EXPECT_EQ(dashboard->section(), DashboardSection::now); }},
        {R"({"type": "tabChanged"})", value(true), [&] { EXPECT_EQ(dashboard->section(), DashboardSection::now); }},
        {R"({"type": "appInfo", "name": "Nowhere"})", value(object(R"({"kind": "system"})")), [] {}},
        {R"({"type": "appInfo", "name": ["Nowhere"]})", value(object(R"({"kind": "system"})")), [] {}},
        {R"({"type": "runningApp", "name": "Nowhere"})", value(object(R"({"running": false, "quittable": false})")),
         [] {}},
        {R"({"type": "runningApp", "name": 12})", value(object(R"({"running": false, "quittable": false})")), [] {}},
        {R"({"type": "quitApp", "name": "Nowhere"})", value(false), [] {}},
        {R"({"type": "quitApp", "name": false})", value(false), [] {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        center->clear();
        installs = 0;
        // Each case starts from the now section with no scripts, so the tabChanged checks and the
        // script check below test only this request.
        dashboard->setSection(DashboardSection::now);
        page->scripts.clear();
        EXPECT_EQ(askOnce(body(c.body)), c.reply);
        c.check();
        // The page chose the tab: nothing goes back to it.
        EXPECT_TRUE(page->scripts.isEmpty());
    }
}

TEST_F(DashboardBridgeTest, AnInstalledAppIsDescribed)
{
    // A bundle with only an Info.plist under home's Applications folder is enough for appInfo to
    // describe it as an app.
    writeFile(home.filePath(QStringLiteral("Applications/Notes.app/Contents/Info.plist")),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
              "<key>CFBundleIdentifier</key><string>org.example.notes</string></dict></plist>\n");
    const Reply reply = askOnce(body(R"({"type": "appInfo", "name": "Notes"})"));
    ASSERT_FALSE(reply.error.has_value());
    const QJsonObject info = reply.value.toObject();
    EXPECT_EQ(info.value(QStringLiteral("kind")), QStringLiteral("app"));
    // The reply is expected to hold the canonical path, so the expected value is resolved the same
    // way in case the test home sits under a symbolic link.
    EXPECT_EQ(info.value(QStringLiteral("path")), QDir(home.filePath(QStringLiteral("Applications/Notes.app"))).canonicalPath());
    EXPECT_EQ(info.value(QStringLiteral("bundle_id")), QStringLiteral("org.example.notes"));
}

TEST_F(DashboardBridgeTest, AnInstalledAppRunningIsFoundAndQuit)
{
    const QString bundle = home.filePath(QStringLiteral("Applications/Sleeper.app"));
    writeFile(bundle + QStringLiteral("/Contents/Info.plist"),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
              "<key>CFBundleIdentifier</key><string>org.example.sleeper</string></dict></plist>\n");
    ASSERT_TRUE(QDir().mkpath(bundle + QStringLiteral("/Contents/MacOS")));
    // A copy of the sleep program inside the bundle's MacOS folder gives a running process whose
    // executable lies in the bundle, which is how runningApp is expected to find it by name.
    ASSERT_TRUE(QFile::copy(QStringLiteral("/bin/sleep"), bundle + QStringLiteral("/Contents/MacOS/Sleeper")));
    QProcess child;
    child.start(bundle + QStringLiteral("/Contents/MacOS/Sleeper"), {QStringLiteral("60")});
    ASSERT_TRUE(child.waitForStarted());

    const QJsonObject both = object(R"({"running": true, "quittable": true})");
    // Asked again and again, because the new process may not be visible yet when the first request
    // is made.
    EXPECT_TRUE(waitUntil([&] { return askOnce(body(R"({"type": "runningApp", "name": "Sleeper"})")) == value(both); }));
    EXPECT_EQ(askOnce(body(R"({"type": "quitApp", "name": "Sleeper"})")), value(true));
    // The child may have been seen ending already.
    EXPECT_TRUE(waitUntil([&] { return child.state() == QProcess::NotRunning; }));
    EXPECT_EQ(askOnce(body(R"({"type": "runningApp", "name": "Sleeper"})")),
              value(object(R"({"running": false, "quittable": false})")));
}

TEST_F(DashboardBridgeTest, SettingsPanesOpenTheDesktopsPanels)
{
    struct Case {
        const char* body;
        SettingsPanel panel;
    };
    // An unknown, wrongly cased, non-string or missing pane falls back to the power panel.
    const Case cases[] = {
        {R"({"type": "openBatterySettings"})", SettingsPanel::power},
        {R"({"type": "openLoginItems"})", SettingsPanel::startupApplications},
        {R"({"type": "openSettingsPane", "pane": "bluetooth"})", SettingsPanel::bluetooth},
        {R"({"type": "openSettingsPane", "pane": "storage"})", SettingsPanel::storage},
        {R"({"type": "openSettingsPane", "pane": "Bluetooth"})", SettingsPanel::power},
        {R"({"type": "openSettingsPane", "pane": 5})", SettingsPanel::power},
        {R"({"type": "openSettingsPane"})", SettingsPanel::power},
    };
    // Run once with open succeeding and once with it failing: each request opens exactly one panel
    // and replies with open's result either way.
    for (const bool opens : {true, false}) {
        panels->answer = opens;
        for (const Case& c : cases) {
            SCOPED_TRACE(c.body);
            panels->opened.clear();
            EXPECT_EQ(askOnce(body(c.body)), value(opens));
            EXPECT_EQ(panels->opened, std::vector<SettingsPanel> {c.panel});
        }
    }
}

TEST_F(DashboardBridgeTest, DismissingAnUpdateKeepsItsBuildForTheRun)
{
    // With no update available the request still replies true but records no build.
    EXPECT_EQ(askOnce(body(R"({"type": "dismissUpdate"})")), value(true));
    EXPECT_TRUE(appModel->dismissedUpdates.isEmpty());

    appModel->setAvailableUpdate(AvailableUpdate {QStringLiteral("99"), {}});
    EXPECT_EQ(askOnce(body(R"({"type": "dismissUpdate"})")), value(true));
    EXPECT_EQ(appModel->dismissedUpdates, QSet<QString> {QStringLiteral("99")});
    // After build 99 is dismissed, offering the update to a ready page pushes no script.
    dashboard->setPageReady(true);
    page->scripts.clear();
    dashboard->offerUpdate();
    EXPECT_TRUE(page->scripts.isEmpty());
}

TEST_F(DashboardBridgeTest, SystemStatisticsRunFromOnTrueUntilAnythingElse)
{
    dashboard->setPageReady(true);
    struct Step {
        const char* body;
        bool reply;
        bool running;
        int feeds;
    };
    // Only the JSON boolean true turns statistics on. Any other value, including 1, "true" or a
    // missing key, turns them off and replies false. A repeated true while running makes no new
    // feed, and each start from off makes exactly one: three starts give three feeds.
    const Step steps[] = {
        {R"({"type": "systemStats", "on": true})", true, true, 1},
        {R"({"type": "systemStats", "on": true})", true, true, 1},
        {R"({"type": "systemStats", "on": 1})", false, false, 1},
        {R"({"type": "systemStats", "on": false})", false, false, 1},
        {R"({"type": "systemStats", "on": true})", true, true, 2},
        {R"({"type": "systemStats", "on": "true"})", false, false, 2},
        {R"({"type": "systemStats", "on": true})", true, true, 3},
        {R"({"type": "systemStats"})", false, false, 3},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.body);
        EXPECT_EQ(askOnce(body(step.body)), value(step.reply));
        EXPECT_EQ(bridge->systemStatsRunning(), step.running);
        EXPECT_EQ(statsFeeds, step.feeds);
    }
    // "inside" is counted once, whatever the number of starts.
    EXPECT_EQ(analytics->opened(QStringLiteral("inside")), 1);
}

TEST_F(DashboardBridgeTest, SystemStatisticsReachOnlyAVisibleReadyPage)
{
    // Every statistics push is a script that starts with this text; pushes counts them among all
    // scripts the page has run.
    const QString delivered = QStringLiteral("window.appSystem && window.appSystem(");
    const auto pushes = [&] {
        return std::count_if(page->scripts.begin(), page->scripts.end(),
                             [&](const QString& script) { return script.startsWith(delivered); });
    };
    dashboard->setPageReady(true);
    ASSERT_EQ(askOnce(body(R"({"type": "systemStats", "on": true})")), value(true));
    // At least two pushes show that they repeat on the interval, not only once at the start.
    EXPECT_TRUE(waitUntil([&] { return pushes() >= 2; }));
    // The last script ends with ')', so it is a whole call.
    EXPECT_TRUE(page->scripts.last().endsWith(QLatin1Char(')')));

    // Pushes stop for good: none for a while, checked again and again, up to
    // the wait's limit (a sample already under way may still land).
    const auto fallsQuiet = [&] {
        return waitUntil([&] {
            const auto before = pushes();
            processEventsFor(std::chrono::milliseconds(150));
            return pushes() == before;
        });
    };
    // Hiding the page must stop the pushes. fallsQuiet retries until a 150 ms window passes with
    // no new push.
    page->visible = false;
    EXPECT_TRUE(fallsQuiet());

    // Showing the page again resumes pushes without a new request.
    page->visible = true;
    const auto hidden = pushes();
    EXPECT_TRUE(waitUntil([&] { return pushes() > hidden; }));

    // Stopped, nothing more arrives, not even a sample under way.
    bridge->stop();
    EXPECT_FALSE(bridge->systemStatsRunning());
    const auto stopped = pushes();
    processEventsFor(std::chrono::milliseconds(150));
    EXPECT_EQ(pushes(), stopped);
}

TEST_F(DashboardBridgeTest, BackgroundItemsAreListedAndSwitched)
{
    BackgroundItem agent;
    agent.id = QStringLiteral("quick.agent.org.example.sync");
    agent.name = QStringLiteral("Sync");
    agent.kind = BackgroundItem::Kind::agent;
    agent.label = QStringLiteral("org.example.sync");
    agent.plist = home.filePath(QStringLiteral(".config/systemd/user/org.example.sync.service"));
    agent.enabled = true;
    agent.allowed = true;
    // A copy of the agent with a login kind and no label; the tests expect it to be refused as not
    // switchable.
    BackgroundItem login = agent;
    login.id = QStringLiteral("quick.login.Notes");
    login.kind = BackgroundItem::Kind::login;
    login.label.reset();
    backgroundItems->quick = {agent, login};

    struct Case {
        const char* body;
        std::optional<const char*> error;
        std::vector<std::pair<QString, bool>> switched;
    };
    // A listing ignores extra keys and always replies with full false. A successful switch also
    // replies with the listing. A non-boolean on, such as "off", switches the item on. The login
    // item and an id that is not a string are refused with "notSwitchable", and that refusal is
    // logged.
    const Case cases[] = {
        {R"({"type": "backgroundItems"})", std::nullopt, {}},
        {R"({"type": "backgroundItems", "full": "yes", "refresh": 1})", std::nullopt, {}},
        {R"({"type": "setBackgroundItem", "id": "quick.agent.org.example.sync", "on": false})", std::nullopt,
         {{QStringLiteral("quick.agent.org.example.sync"), false}}},
        {R"({"type": "setBackgroundItem", "id": "quick.agent.org.example.sync", "on": "off"})", std::nullopt,
         {{QStringLiteral("quick.agent.org.example.sync"), true}}},
        {R"({"type": "setBackgroundItem", "id": "quick.login.Notes", "on": true})", "notSwitchable", {}},
        {R"({"type": "setBackgroundItem", "id": 7, "on": true})", "notSwitchable", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        backgroundItems->switched.clear();
        LogCapture log;
        const Reply reply = askOnce(body(c.body));
        EXPECT_EQ(backgroundItems->switched, c.switched);
        if (c.error) {
            EXPECT_EQ(reply, error(*c.error));
            EXPECT_TRUE(log.messages().contains(QStringLiteral("app.quillmere.Quillmere.dashboard: Background items: ")
                                                + QString::fromLatin1(*c.error)));
            continue;
        }
        ASSERT_FALSE(reply.error.has_value()) << reply.error->toStdString();
        const QJsonObject listing = reply.value.toObject();
        EXPECT_EQ(listing.value(QStringLiteral("full")), false);
        // Two groups for the two items set up above.
        EXPECT_EQ(listing.value(QStringLiteral("groups")).toArray().size(), 2);
    }
}

TEST_F(DashboardBridgeTest, SavingTextNeedsAWindowAndAChosenFile)
{
    const QString chosen = home.filePath(QStringLiteral("Documents/battery-2024-05-01.csv"));
    // The folder must exist so the chosen file can be written.
    QDir().mkpath(home.filePath(QStringLiteral("Documents")));
    struct Case {
        const char* name;
        const char* body;
        bool windowed;
        std::optional<QString> location;
        Reply reply;
        QStringList proposed;
        QByteArray written;
    };
    // A name that is not a string, or that would lead out of its folder, becomes
    // battery-report.csv. A slash becomes a dash, so "May/01.csv" becomes "May-01.csv". Text that
    // is not a string writes an empty file. Non-ASCII text is written as UTF-8. A cancelled choice
    // or no window replies false and leaves the file alone, and with no window no location is
    // asked for.
    const Case cases[] = {
        {"saved", R"({"type": "saveFile", "name": "battery-2024-05-01.csv", "text": "day,charge\n1,\u00b0\n"})", true,
         chosen, value(true), {QStringLiteral("battery-2024-05-01.csv")}, "day,charge\n1,\xc2\xb0\n"},
        {"defaults", R"({"type": "saveFile", "name": 4, "text": false})", true, chosen, value(true),
         {QStringLiteral("battery-report.csv")}, ""},
        {"a folder in the name", R"({"type": "saveFile", "name": "../../.profile"})", true, chosen, value(true),
         {QStringLiteral("battery-report.csv")}, ""},
        {"slashes in the name", R"({"type": "saveFile", "name": "May/01.csv"})", true, chosen, value(true),
         {QStringLiteral("May-01.csv")}, ""},
        {"cancelled", R"({"type": "saveFile", "name": "x.csv", "text": "kept out"})", true, std::nullopt, value(false),
         {QStringLiteral("x.csv")}, "before"},
        {"no window", R"({"type": "saveFile", "name": "x.csv", "text": "kept out"})", false, chosen, value(false), {},
         "before"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Rewritten before each case, so "before" still being there shows that nothing was
        // written.
        writeFile(chosen, "before");
        sheets->windowed = c.windowed;
        sheets->location = c.location;
        sheets->proposed.clear();
        EXPECT_EQ(askOnce(body(c.body)), c.reply);
        EXPECT_EQ(sheets->proposed, c.proposed);
        EXPECT_EQ(readFile(chosen), c.written);
    }

    // A file that cannot be written: its error is the reply.
    sheets->windowed = true;
    // The folder does not exist, so the write fails and its error text becomes the reply.
    sheets->location = home.filePath(QStringLiteral("missing/folder/x.csv"));
    const Reply failed = askOnce(body(R"({"type": "saveFile", "text": "x"})"));
    ASSERT_TRUE(failed.error.has_value());
    EXPECT_FALSE(failed.error->isEmpty());
    // A failed save must not leave a file behind.
    EXPECT_FALSE(QFile::exists(*sheets->location));

    // Without the web view's sheets at all.
    sheets.reset();
    EXPECT_EQ(askOnce(body(R"({"type": "saveFile", "text": "x"})")), value(false));
}

TEST_F(DashboardBridgeTest, PrintingRepliesWhenTheSheetCloses)
{
    std::vector<Reply> first;
    // Sent without askOnce, because the reply waits for the stored print callback and askOnce
    // would time out.
    bridge->handle(body(R"({"type": "print"})"), QUrl(QStringLiteral("quillmere://app/")),
                   [&first](const Reply& reply) { first.push_back(reply); });
    ASSERT_EQ(sheets->printing.size(), 1u);
    EXPECT_TRUE(first.empty());

    // A second request while the sheet is open is answered at once.
    EXPECT_EQ(askOnce(body(R"({"type": "print"})")), value(false));
    EXPECT_EQ(sheets->printing.size(), 1u);

    // Closing the sheet with success sends the held reply, true.
    sheets->printing.front()(true);
    EXPECT_EQ(first, std::vector<Reply> {value(true)});

    // The sheet is closed: the next request prints again.
    std::vector<Reply> second;
    bridge->handle(body(R"({"type": "print"})"), QUrl(QStringLiteral("quillmere://app/")),
                   [&second](const Reply& reply) { second.push_back(reply); });
    ASSERT_EQ(sheets->printing.size(), 2u);
    // A sheet that closes with false gives false as the reply.
    sheets->printing.back()(false);
    EXPECT_EQ(second, std::vector<Reply> {value(false)});

    // Without a window no sheet is opened and the reply is false at once.
    sheets->windowed = false;
    EXPECT_EQ(askOnce(body(R"({"type": "print"})")), value(false));
    EXPECT_EQ(sheets->printing.size(), 2u);
}

TEST_F(DashboardBridgeTest, SharingAPictureIsCountedAndRefusedWithoutASurface)
{
    // Both a value that is not accepted as PNG data and a missing png key are refused with "Not a
    // PNG".
    EXPECT_EQ(askOnce(body(R"({"type": "shareImage", "png": "iVBORw0KGgo=", "action": "save"})")), error("Not a PNG"));
    EXPECT_EQ(askOnce(body(R"({"type": "shareImage"})")), error("Not a PNG"));
    // Two requests, one count: share is expected once.
    EXPECT_EQ(analytics->opened(QStringLiteral("share")), 1);
}

TEST_F(DashboardBridgeTest, TheLoadedPageIsToldItsState)
{
    appModel->setAvailableUpdate(AvailableUpdate {QStringLiteral("5"), {}});
    // Events are run so the update's effects settle before scripts and sent events are cleared
    // below.
    processEventsFor(std::chrono::milliseconds(20));
    int quietChecks = 0;
    appModel->checkForUpdateQuietly = [&quietChecks] { ++quietChecks; };
    dashboard->setSection(DashboardSection::health);
    page->scripts.clear();
    analytics->sent.clear();

    // Loading marks the page ready, runs one quiet update check, and pushes the update, the
    // language and the tab, in that order.
    bridge->pageLoaded();
    EXPECT_TRUE(dashboard->pageReady());
    EXPECT_EQ(quietChecks, 1);
    EXPECT_EQ(page->scripts, (QStringList {
                                 QStringLiteral("window.appUpdate && window.appUpdate({\"build\":\"5\",\"notes\":{}})"),
                                 QStringLiteral("window.appSetLanguage && window.appSetLanguage('en')"),
                                 QStringLiteral("window.appSelectTab && window.appSelectTab('health')"),
                             }));
    // health was counted when it was chosen.
    EXPECT_TRUE(analytics->sent.empty());

    // Ending the page clears ready, so later pushes have no page to reach.
    bridge->pageEnded();
    EXPECT_FALSE(dashboard->pageReady());
}

// The settings panel's object, both ways.
class PageSettingsTest : public ::testing::Test, public ModelFixture {
protected:
    // model() comes from ModelFixture, as do center and containerRoot used below.
    PageSettingsTest()
        : appModel(model())
    {
    }
    std::unique_ptr<AppModel> appModel;
};

TEST_F(PageSettingsTest, TheDictionaryMirrorsTheSettings)
{
    appModel->update([](Settings& settings) {
        settings.language = Language::arabic;
        settings.lowBatteryAlert = false;
        settings.setLowBatteryThreshold(35);
        settings.cycleAlerts = false;
        settings.setHighDrawWatts(22);
        settings.setShowInDock(false);
        settings.nameCharger(QStringLiteral("sig-1"), QStringLiteral("Desk"));
    });
    // Keys that were not changed show their defaults: health, show_in_menu_bar and high_draw true,
    // open_at_login false with status notRegistered.
    EXPECT_EQ(PageSettings::dictionary(*appModel), object(R"({
        "low_battery": false, "low_threshold": 35, "health": true, "cycles": false, "language": "ar",
        "show_in_dock": false, "show_in_menu_bar": true, "high_draw": true, "high_draw_watts": 22,
        "charger_names": {"sig-1": "Desk"}, "open_at_login": false, "login_status": "notRegistered"})"));
}

TEST_F(PageSettingsTest, ApplyingTakesEachKeyOfItsKindAndClamps)
{
    struct Case {
        const char* page;
        std::function<void(const Settings&)> check;
    };
    // The low threshold is clamped to 5..50 and the high-draw watts to 5..60, so 3 becomes 5 and
    // 100 becomes 60. Only whole numbers count: 30.0 gives 30, while 30.5, "30", true and 1e300
    // leave the default 20, so an out-of-range value is ignored rather than clamped. Booleans and
    // language codes must match their type and case exactly. Dock and menu bar cannot both be
    // hidden, so with both false the dock stays shown. charger_names, welcomed and shareUsage are
    // not taken from the page. A nickname comes only from charger_name, with its name trimmed.
    const Case cases[] = {
        {R"({"low_threshold": 3})", [](const Settings& s) { EXPECT_EQ(s.lowBatteryThreshold(), 5); }},
        {R"({"low_threshold": 80})", [](const Settings& s) { EXPECT_EQ(s.lowBatteryThreshold(), 50); }},
        {R"({"low_threshold": 30.0})", [](const Settings& s) { EXPECT_EQ(s.lowBatteryThreshold(), 30); }},
        {R"({"low_threshold": 30.5})", [](const Settings& s) { EXPECT_EQ(s.lowBatteryThreshold(), 20); }},
        {R"({"low_threshold": "30"})", [](const Settings& s) { EXPECT_EQ(s.lowBatteryThreshold(), 20); }},
        {R"({"low_threshold": true})", [](const Settings& s) { EXPECT_EQ(s.lowBatteryThreshold(), 20); }},
        {R"({"low_threshold": 1e300})", [](const Settings& s) { EXPECT_EQ(s.lowBatteryThreshold(), 20); }},
        {R"({"high_draw_watts": 0})", [](const Settings& s) { EXPECT_EQ(s.highDrawWatts(), 5); }},
        {R"({"high_draw_watts": 100})", [](const Settings& s) { EXPECT_EQ(s.highDrawWatts(), 60); }},
        {R"({"high_draw_watts": -7})", [](const Settings& s) { EXPECT_EQ(s.highDrawWatts(), 5); }},
        {R"({"low_battery": false})", [](const Settings& s) { EXPECT_FALSE(s.lowBatteryAlert); }},
        {R"({"low_battery": 0})", [](const Settings& s) { EXPECT_TRUE(s.lowBatteryAlert); }},
        {R"({"low_battery": "false"})", [](const Settings& s) { EXPECT_TRUE(s.lowBatteryAlert); }},
        {R"({"health": false, "cycles": false, "high_draw": false})",
         [](const Settings& s) {
             EXPECT_FALSE(s.healthAlerts);
             EXPECT_FALSE(s.cycleAlerts);
             EXPECT_FALSE(s.highDrawAlert);
         }},
        {R"({"language": "ar"})", [](const Settings& s) { EXPECT_EQ(s.language, Language::arabic); }},
        {R"({"language": "fr"})", [](const Settings& s) { EXPECT_EQ(s.language, Language::english); }},
        {R"({"language": "AR"})", [](const Settings& s) { EXPECT_EQ(s.language, Language::english); }},
        {R"({"show_in_dock": false})",
         [](const Settings& s) {
             EXPECT_FALSE(s.showInDock());
             EXPECT_TRUE(s.showInMenuBar());
         }},
        {R"({"show_in_dock": false, "show_in_menu_bar": false})",
         [](const Settings& s) {
             EXPECT_TRUE(s.showInDock());
             EXPECT_FALSE(s.showInMenuBar());
         }},
        {R"({"charger_names": {"sig": "Ignored"}})", [](const Settings& s) { EXPECT_TRUE(s.chargerNames().empty()); }},
        {R"({"charger_name": {"signature": "sig", "name": "  Desk charger \n"}})",
         [](const Settings& s) {
             EXPECT_EQ(s.chargerNames(), (std::map<QString, QString> {{QStringLiteral("sig"), QStringLiteral("Desk charger")}}));
         }},
        {R"({"charger_name": {"signature": 5, "name": "Desk"}})",
         [](const Settings& s) { EXPECT_TRUE(s.chargerNames().empty()); }},
        {R"({"charger_name": "sig"})", [](const Settings& s) { EXPECT_TRUE(s.chargerNames().empty()); }},
        {R"({"welcomed": true, "shareUsage": false, "unknown": 1})",
         [](const Settings& s) {
             EXPECT_FALSE(s.welcomed);
             EXPECT_TRUE(s.shareUsage);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page);
        // Each case starts from fresh English settings, so the check sees only this case's
        // changes.
        appModel->update([](Settings& settings) { settings = Settings(Language::english); });
        PageSettings::apply(object(c.page), *appModel);
        c.check(appModel->settings());
        // What the model holds is what was saved.
        EXPECT_EQ(SettingsStore(SharedContainer(containerRoot), *center).load(), appModel->settings());
    }
}

TEST_F(PageSettingsTest, ANicknameWithoutANameIsRemoved)
{
    appModel->update([](Settings& settings) { settings.nameCharger(QStringLiteral("sig"), QStringLiteral("Desk")); });
    // A name that is not a string removes the existing nickname for that signature.
    PageSettings::apply(object(R"({"charger_name": {"signature": "sig", "name": 3}})"), *appModel);
    EXPECT_TRUE(appModel->settings().chargerNames().empty());
}

TEST_F(PageSettingsTest, TheDictionarySentBackChangesNothing)
{
    appModel->update([](Settings& settings) {
        settings.setLowBatteryThreshold(12);
        settings.setShowInMenuBar(false);
        settings.nameCharger(QStringLiteral("sig"), QStringLiteral("Desk"));
    });
    const Settings before = appModel->settings();
    int changes = 0;
    QObject::connect(appModel.get(), &AppModel::settingsChanged, [&changes] { ++changes; });
    center->clear();

    // Applying the settings' own dictionary changes nothing, emits no settingsChanged and posts no
    // notification.
    PageSettings::apply(PageSettings::dictionary(*appModel), *appModel);
    EXPECT_EQ(appModel->settings(), before);
    EXPECT_EQ(changes, 0);
    EXPECT_TRUE(center->posted().isEmpty());
}

TEST_F(PageSettingsTest, OpenAtLoginGoesToTheLoginItem)
{
    // Turning it on creates the autostart entry, and the dictionary then reports open_at_login
    // true and status enabled.
    PageSettings::apply(object(R"({"open_at_login": true})"), *appModel);
    EXPECT_TRUE(QFile::exists(autostartEntry()));
    QJsonObject page = PageSettings::dictionary(*appModel);
    EXPECT_EQ(page.value(QStringLiteral("open_at_login")), true);
    EXPECT_EQ(page.value(QStringLiteral("login_status")), QStringLiteral("enabled"));

    // A value that is not a boolean is ignored, so the entry stays.
    PageSettings::apply(object(R"({"open_at_login": 0})"), *appModel);
    EXPECT_TRUE(QFile::exists(autostartEntry()));

    PageSettings::apply(object(R"({"open_at_login": false})"), *appModel);
    EXPECT_FALSE(QFile::exists(autostartEntry()));
    page = PageSettings::dictionary(*appModel);
    EXPECT_EQ(page.value(QStringLiteral("open_at_login")), false);
    EXPECT_EQ(page.value(QStringLiteral("login_status")), QStringLiteral("notRegistered"));
}

TEST_F(DashboardBridgeTest, SettingsRequestsReplyWithTheSettingsAfterTheChange)
{
    struct Case {
        const char* body;
        int threshold;
    };
    // Every settings request replies with the dictionary after any change. Settings that are not
    // an object, or are missing, leave the threshold as the previous case set it: 5 stays 5. 41 is
    // within 5..50, so it is kept.
    const Case cases[] = {
        {R"({"type": "getSettings"})", 20},
        {R"({"type": "setSettings", "settings": {"low_threshold": 3}})", 5},
        {R"({"type": "setSettings", "settings": "low_threshold=40"})", 5},
        {R"({"type": "setSettings"})", 5},
        {R"({"type": "setSettings", "settings": {"low_threshold": 41}})", 41},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        const Reply reply = askOnce(body(c.body));
        ASSERT_FALSE(reply.error.has_value());
        EXPECT_EQ(reply.value.toObject(), PageSettings::dictionary(*appModel));
        EXPECT_EQ(reply.value.toObject().value(QStringLiteral("low_threshold")), c.threshold);
    }
}

} // namespace QUILLMERE_UNIT_ID
} // namespace
