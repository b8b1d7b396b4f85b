#include "DashboardFakes.h"
#include "DashboardPageServer.h"

#include "DashboardBridge.h"
#include "DashboardController.h"
#include "DashboardSchemeHandler.h"

#include "TestSupport/LogCapture.h"
#include "TestSupport/TestSupport.h"

#include <QBuffer>
#include <QJsonArray>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlSchemeHandler>

#include <gtest/gtest.h>

#include <map>

using namespace quillmere;
using namespace quillmere::test;

namespace {
namespace QUILLMERE_UNIT_ID {

// Our scheme as the test sets it: a few pages by path.
class TestPages final : public QWebEngineUrlSchemeHandler {
public:
    std::map<QString, std::pair<QByteArray, QByteArray>> files; // path → type, body

    void requestStarted(QWebEngineUrlRequestJob* job) override
    {
        const auto found = files.find(job->requestUrl().path());
        if (found == files.end()) {
            job->fail(QWebEngineUrlRequestJob::UrlNotFound);
            return;
        }
        auto* body = new QBuffer(job);
        body->setData(found->second.second);
        job->reply(found->second.first, body);
    }
};

// The web engine's page as the controller and the bridge see it.
class EnginePage final : public DashboardPage {
public:
    explicit EnginePage(QWebEnginePage& page)
        : m_page(page)
    {
    }
    void runScript(const QString& script, ScriptFailed failed) override
    {
        m_page.runJavaScript(reporting(script), [failed](const QVariant& outcome) {
            if (!outcome.isValid())
                failed(QStringLiteral("the script could not run"));
            else if (!outcome.toString().isEmpty())
                failed(outcome.toString());
        });
    }
    QUrl url() const override { return m_page.url(); }
    bool isWindowVisible() const override { return true; }

private:
    QWebEnginePage& m_page;
};

// Save dialogs that stay open until the test closes them.
class HeldSheets final : public DashboardSheets {
public:
    bool inWindow() const override { return true; }
    void chooseTextLocation(const QString&, std::function<void(std::optional<QString>)> chosen) override
    {
        open.push_back(std::move(chosen));
    }
    void printPage(std::function<void(bool)> done) override { done(false); }
    ShareSurface* shareSurface() override { return nullptr; }

    std::vector<std::function<void(std::optional<QString>)>> open;
};

QVariant pageValue(QWebEnginePage& page, const QString& script)
{
    std::optional<QVariant> result;
    page.runJavaScript(script, [&result](const QVariant& value) { result = value; });
    EXPECT_TRUE(waitUntil([&result] { return result.has_value(); }, std::chrono::seconds(20)));
    return result.value_or(QVariant());
}

// The value of expression once it is defined in the page.
QVariant settled(QWebEnginePage& page, const QString& expression)
{
    const QString defined = QStringLiteral("typeof (") + expression + QStringLiteral(") !== 'undefined'");
    EXPECT_TRUE(waitUntil([&] { return pageValue(page, defined).toBool(); }, std::chrono::seconds(30)))
        << expression.toStdString();
    return pageValue(page, expression);
}

bool load(QWebEnginePage& page, const std::function<void()>& start)
{
    std::optional<bool> loaded;
    QObject::connect(&page, &QWebEnginePage::loadFinished, &page, [&loaded](bool ok) { loaded = ok; });
    start();
    const bool finished = waitUntil([&loaded] { return loaded.has_value(); }, std::chrono::seconds(60));
    QObject::disconnect(&page, &QWebEnginePage::loadFinished, &page, nullptr);
    return finished && *loaded;
}

// Each request's outcome lands in window.results under its name: the value
// as JSON, or "error " and the message.
const QByteArray askScript = R"(
window.results = {};
function ask(name, body) {
  window.webkit.messageHandlers.app.postMessage(body).then(
    (value) => { window.results[name] = JSON.stringify(value); },
    (error) => { window.results[name] = 'error ' + error.message; });
}
ask('settings', {type: 'getSettings'});
ask('tab', {type: 'tabChanged', tab: 'history'});
ask('unknown', {type: 'GetSettings'});
ask('malformed', ['getSettings']);
const cyclic = {type: 'refresh'};
cyclic.self = cyclic;
ask('cyclic', cyclic);
)";

// A page of ours holding a frame of another origin, whose request's outcome
// comes back as a message.
const QByteArray framedPage = R"(<!DOCTYPE html><html><body>
<script>window.addEventListener('message', (event) => { window.fromFrame = String(event.data); });</script>
<iframe src="data:text/html,<script>
  var handlers = window.webkit && window.webkit.messageHandlers;
  handlers.app.postMessage({type: 'refresh'}).then(
    function (value) { parent.postMessage('value ' + JSON.stringify(value), '*'); },
    function (error) { parent.postMessage('error ' + error.message, '*'); });
</script>"></iframe>
</body></html>)";

TEST(DashboardBridgeEngine, ThePageIsAnsweredThroughItsShimAndNoOtherFrameIs)
{
    if (qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    if (qEnvironmentVariableIsEmpty("QTWEBENGINE_CHROMIUM_FLAGS"))
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu");

    ControllerFixture fixture;
    std::unique_ptr<DashboardController> dashboard = fixture.controller(false);
    DashboardBridge::Surroundings surroundings;
    surroundings.notifications = fixture.center;
    DashboardBridge bridge(*dashboard, std::move(surroundings));
    int reachedNative = 0;
    QObject::connect(&bridge.endpoint(), &DashboardChannelEndpoint::requested, [&reachedNative] { ++reachedNative; });

    QWebEngineProfile profile;
    TestPages pages;
    // The dashboard's own policy: nothing but the scheme's own files, no
    // script written into the page.
    pages.files[QStringLiteral("/page.html")] = {
        "text/html", "<!DOCTYPE html><html><head><meta http-equiv=\"Content-Security-Policy\" "
                     "content=\"default-src 'self'\"><script src=\"page.js\"></script></head><body></body></html>"};
    pages.files[QStringLiteral("/page.js")] = {"text/javascript", askScript};
    pages.files[QStringLiteral("/framed.html")] = {"text/html", framedPage};
    profile.installUrlSchemeHandler(DashboardSchemeHandler::scheme, &pages);
    QWebEnginePage webPage(&profile);
    auto enginePage = std::make_shared<EnginePage>(webPage);
    dashboard->setPage(enginePage);
    bridge.installOn(webPage);

    // Our page asks and hears back, each request once, through the channel.
    ASSERT_TRUE(load(webPage, [&] { webPage.setUrl(QUrl(QStringLiteral("quillmere://app/page.html"))); }));
    const QJsonObject settings =
        QJsonDocument::fromJson(settled(webPage, QStringLiteral("window.results.settings")).toString().toUtf8()).object();
    EXPECT_EQ(settings.value(QStringLiteral("low_threshold")), 20);
    EXPECT_EQ(settings.value(QStringLiteral("language")), QStringLiteral("en"));
    EXPECT_EQ(settled(webPage, QStringLiteral("window.results.tab")).toString(), QStringLiteral("true"));
    EXPECT_EQ(dashboard->section(), DashboardSection::history);
    EXPECT_EQ(settled(webPage, QStringLiteral("window.results.unknown")).toString(), QStringLiteral("error Unknown request"));
    EXPECT_EQ(settled(webPage, QStringLiteral("window.results.malformed")).toString(),
              QStringLiteral("error Malformed request"));
    // A body that is no JSON never leaves the page.
    EXPECT_TRUE(settled(webPage, QStringLiteral("window.results.cyclic")).toString().startsWith(QStringLiteral("error Converting circular structure")));
    EXPECT_EQ(reachedNative, 4);
    EXPECT_TRUE(fixture.center->posted().isEmpty());
    // The channel's own names stay out of the page.
    EXPECT_EQ(pageValue(webPage, QStringLiteral("typeof window.QWebChannel + ' ' + typeof window.QObject")).toString(),
              QStringLiteral("undefined undefined"));

    // A reply still on its way when the page is loaded again never settles
    // a request of the new page, even the one in the same place.
    auto sheets = std::make_shared<HeldSheets>();
    bridge.setSheets(sheets);
    const QString saveAs = QStringLiteral("window.webkit.messageHandlers.app.postMessage({type: 'saveFile', text: 'x'})"
                                          ".then((value) => { window.saved = value; }); 0");
    pageValue(webPage, saveAs);
    ASSERT_TRUE(waitUntil([&] { return sheets->open.size() == 1; }));
    ASSERT_TRUE(load(webPage, [&] { webPage.load(QUrl(QStringLiteral("quillmere://app/page.html"))); }));
    settled(webPage, QStringLiteral("window.results.malformed"));
    pageValue(webPage, saveAs);
    ASSERT_TRUE(waitUntil([&] { return sheets->open.size() == 2; }));
    sheets->open[0](std::nullopt);
    sheets->open[1](fixture.home.filePath(QStringLiteral("saved.csv")));
    EXPECT_EQ(settled(webPage, QStringLiteral("window.saved")).toString(), QStringLiteral("true"));
    EXPECT_EQ(reachedNative, 10);

    // Scripts the controller runs say whether they failed.
    {
        LogCapture log;
        dashboard->run(QStringLiteral("window.ranHere = 'yes';"));
        dashboard->run(QStringLiteral("throw new Error('boom');"));
        dashboard->run(QStringLiteral("((("));
        EXPECT_EQ(settled(webPage, QStringLiteral("window.ranHere")).toString(), QStringLiteral("yes"));
        const QString failed = QStringLiteral("app.quillmere.Quillmere.dashboard: Page script failed: ");
        EXPECT_TRUE(waitUntil([&] { return log.messages().count(failed + QStringLiteral("boom")) == 1; }));
        EXPECT_TRUE(waitUntil([&] { return log.messages().filter(failed).size() == 2; }));
    }

    // A frame of another origin inside our page never reaches the bridge.
    ASSERT_TRUE(load(webPage, [&] { webPage.setUrl(QUrl(QStringLiteral("quillmere://app/framed.html"))); }));
    EXPECT_EQ(settled(webPage, QStringLiteral("window.fromFrame")).toString(), QStringLiteral("error Not allowed"));
    EXPECT_EQ(reachedNative, 10);

    // A document of another origin in the main frame reaches the bridge,
    // which refuses it.
    fixture.center->clear();
    ASSERT_TRUE(load(webPage, [&] {
        // Another origin on this machine, at a port the engine never
        // connects to: nothing of the page goes out to the network.
        webPage.setHtml(QStringLiteral("<html><body>other</body></html>"), QUrl(QStringLiteral("https://127.0.0.1:9/")));
    }));
    pageValue(webPage, QStringLiteral("window.webkit.messageHandlers.app.postMessage({type: 'refresh'}).then("
                                     "(value) => { window.outcome = 'value ' + value; },"
                                     "(error) => { window.outcome = 'error ' + error.message; }); 0"));
    EXPECT_EQ(settled(webPage, QStringLiteral("window.outcome")).toString(), QStringLiteral("error Not allowed"));
    EXPECT_EQ(reachedNative, 11);
    EXPECT_TRUE(fixture.center->posted().isEmpty());
}

// The real page, made from the "new" fixture, in an engine page that the
// controller holds and the bridge serves.
struct BridgedPage {
    BridgedPage(DashboardController& dashboard, DashboardBridge& bridge)
        : webPage(&profile)
        , enginePage(std::make_shared<EnginePage>(webPage))
    {
        server.serveFixture(QStringLiteral("new"));
        profile.installUrlSchemeHandler(DashboardSchemeHandler::scheme, &server);
        dashboard.setPage(enginePage);
        bridge.installOn(webPage);
    }

    QWebEngineProfile profile;
    pagetest::PageServer server;
    pagetest::RecordingPage webPage;
    std::shared_ptr<EnginePage> enginePage;
};

TEST(DashboardBridgeEngine, TheRealPageAsksThroughTheShimAndAdmitsNoFrameNorForeignScript)
{
    pagetest::prepareEngine();
    ControllerFixture fixture;
    std::unique_ptr<DashboardController> dashboard = fixture.controller(false);
    DashboardBridge::Surroundings surroundings;
    surroundings.notifications = fixture.center;
    DashboardBridge bridge(*dashboard, std::move(surroundings));

    BridgedPage shown(*dashboard, bridge);
    pagetest::RecordingPage& webPage = shown.webPage;
    ASSERT_TRUE(pagetest::loadDashboard(webPage)) << webPage.problems.join(QLatin1Char('\n')).toStdString();

    // The page's own tab: its request reaches the controller, which does not echo it.
    pageValue(webPage, QStringLiteral("document.getElementById('tab-health').click(); 0"));
    EXPECT_TRUE(waitUntil([&] { return dashboard->section() == DashboardSection::health; }));
    // The page's refresh button asks the agent for a reading.
    pageValue(webPage, QStringLiteral("document.getElementById('act-refresh').click(); 0"));
    EXPECT_TRUE(waitUntil([&] { return fixture.center->posted().contains(QStringLiteral("app.quillmere.Quillmere.refresh")); }));
    EXPECT_TRUE(webPage.problems.isEmpty()) << webPage.problems.join(QLatin1Char('\n')).toStdString();

    // The policy refuses a frame, even of our own scheme, and a script from elsewhere.
    pageValue(webPage, QStringLiteral(R"(
        window.refused = [];
        document.addEventListener('securitypolicyviolation', (event) => { window.refused.push(event.violatedDirective); });
        const frame = document.createElement('iframe');
        frame.src = 'quillmere://app/battery-dashboard.html';
        document.body.appendChild(frame);
        const script = document.createElement('script');
        script.src = 'https://127.0.0.1:9/script.js';
        document.body.appendChild(script);
        0)"));
    EXPECT_TRUE(waitUntil([&] { return pageValue(webPage, QStringLiteral("window.refused.length")).toInt() >= 2; }));
    const QStringList refused = pageValue(webPage, QStringLiteral("window.refused")).toStringList();
    EXPECT_TRUE(refused.contains(QStringLiteral("frame-src"))) << refused.join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(refused.contains(QStringLiteral("script-src-elem")) || refused.contains(QStringLiteral("script-src")))
        << refused.join(QLatin1Char(' ')).toStdString();
}

// The page's settings panel over the real bridge and model: it shows the
// model's settings, each change sends only what the user changed, and every
// field then shows what the model kept.
TEST(DashboardBridgeEngine, TheSettingsPanelShowsWhatTheModelKeeps)
{
    pagetest::prepareEngine();
    ControllerFixture fixture;
    std::unique_ptr<DashboardController> dashboard = fixture.controller(false);
    fixture.appModel->update([](Settings& settings) {
        settings.setLowBatteryThreshold(30);
        settings.highDrawAlert = true;
        settings.setHighDrawWatts(25);
        settings.setShowInDock(true);
        settings.setShowInMenuBar(true);
        settings.nameCharger(QStringLiteral("45w-travel"), QStringLiteral("Travel brick"));
    });
    DashboardBridge::Surroundings surroundings;
    surroundings.notifications = fixture.center;
    DashboardBridge bridge(*dashboard, std::move(surroundings));
    QJsonArray changes;
    QObject::connect(&bridge.endpoint(), &DashboardChannelEndpoint::requested, [&changes](const QString&, const QJsonValue& body) {
        if (body.toObject().value(QStringLiteral("type")) == QStringLiteral("setSettings"))
            changes.append(body.toObject().value(QStringLiteral("settings")));
    });

    BridgedPage shown(*dashboard, bridge); // its charger: "96-usb-c"
    pagetest::RecordingPage& webPage = shown.webPage;
    ASSERT_TRUE(pagetest::loadDashboard(webPage)) << webPage.problems.join(QLatin1Char('\n')).toStdString();

    const auto field = [&](const QString& id, const char* what = "value") {
        return pageValue(webPage, QStringLiteral("String(document.getElementById('%1').%2)").arg(id, QLatin1String(what))).toString();
    };
    const auto showsWhen = [&](const QString& condition) {
        return waitUntil([&] { return pageValue(webPage, QStringLiteral("!!(") + condition + QLatin1Char(')')).toBool(); },
                         std::chrono::seconds(20));
    };
    EXPECT_FALSE(pageValue(webPage, QStringLiteral("document.getElementById('act-settings').hidden")).toBool());
    pageValue(webPage, QStringLiteral("document.getElementById('act-settings').click(); 0"));
    ASSERT_TRUE(showsWhen(QStringLiteral("document.getElementById('set-low_threshold')")));
    EXPECT_EQ(field(QStringLiteral("set-low_threshold")), QStringLiteral("30"));
    EXPECT_EQ(field(QStringLiteral("set-high_draw"), "checked"), QStringLiteral("true"));
    EXPECT_EQ(field(QStringLiteral("set-high_draw_watts")), QStringLiteral("25"));
    EXPECT_EQ(field(QStringLiteral("set-language")), QStringLiteral("en"));
    EXPECT_TRUE(pageValue(webPage, QStringLiteral("document.getElementById('settings').textContent")).toString()
                    .contains(QStringLiteral("Does not open at login")));
    // The connected charger first, then the one named before.
    EXPECT_EQ(field(QStringLiteral("set-charger-0"), "dataset.signature"), QStringLiteral("96-usb-c"));
    EXPECT_EQ(field(QStringLiteral("set-charger-0")), QString());
    EXPECT_EQ(field(QStringLiteral("set-charger-1"), "dataset.signature"), QStringLiteral("45w-travel"));
    EXPECT_EQ(field(QStringLiteral("set-charger-1")), QStringLiteral("Travel brick"));
    EXPECT_TRUE(changes.isEmpty());

    // A threshold beyond the range is sent as typed; the field shows the clamp.
    pageValue(webPage, QStringLiteral("const threshold = document.getElementById('set-low_threshold');"
                                     "threshold.value = '80'; threshold.dispatchEvent(new Event('change')); 0"));
    ASSERT_TRUE(showsWhen(QStringLiteral("document.getElementById('set-low_threshold').value === '50'")));
    ASSERT_EQ(changes.size(), 1);
    EXPECT_EQ(changes[0], QJsonObject({{QStringLiteral("low_threshold"), 80}}));
    EXPECT_EQ(fixture.appModel->settings().lowBatteryThreshold(), 50);

    // Hiding the Dock icon and then the menu-bar item leaves the Dock shown.
    pageValue(webPage, QStringLiteral("document.getElementById('set-show_in_dock').click(); 0"));
    ASSERT_TRUE(showsWhen(QStringLiteral("!document.getElementById('set-show_in_dock').checked")));
    pageValue(webPage, QStringLiteral("document.getElementById('set-show_in_menu_bar').click(); 0"));
    ASSERT_TRUE(showsWhen(QStringLiteral("!document.getElementById('set-show_in_menu_bar').checked"
                                         " && document.getElementById('set-show_in_dock').checked")));
    ASSERT_EQ(changes.size(), 3);
    EXPECT_EQ(changes[2], QJsonObject({{QStringLiteral("show_in_menu_bar"), false}}));
    EXPECT_TRUE(fixture.appModel->settings().showInDock());

    // The language as the model now holds it.
    pageValue(webPage, QStringLiteral("const language = document.getElementById('set-language');"
                                     "language.value = 'ar'; language.dispatchEvent(new Event('change')); 0"));
    ASSERT_TRUE(waitUntil([&] { return fixture.appModel->settings().language == Language::arabic; }));
    ASSERT_TRUE(showsWhen(QStringLiteral("document.getElementById('set-language').value === 'ar'")));
    ASSERT_EQ(changes.size(), 4);
    EXPECT_EQ(changes[3], QJsonObject({{QStringLiteral("language"), QStringLiteral("ar")}}));
    changes.removeLast();

    // A nickname goes with its charger's signature; the field shows it as kept.
    pageValue(webPage, QStringLiteral("document.getElementById('set-charger-0').value = '  Studio <b>dock</b>  ';"
                                     "document.querySelector('#set-charger-0 ~ button').click(); 0"));
    ASSERT_TRUE(showsWhen(QStringLiteral("document.getElementById('set-charger-0').value === 'Studio <b>dock</b>'")));
    ASSERT_EQ(changes.size(), 4);
    EXPECT_EQ(changes[3], QJsonObject({{QStringLiteral("charger_name"),
                                        QJsonObject {{QStringLiteral("signature"), QStringLiteral("96-usb-c")},
                                                     {QStringLiteral("name"), QStringLiteral("  Studio <b>dock</b>  ")}}}}));
    EXPECT_EQ(fixture.appModel->settings().chargerNames().at(QStringLiteral("96-usb-c")), QStringLiteral("Studio <b>dock</b>"));
    EXPECT_EQ(pageValue(webPage, QStringLiteral("document.querySelectorAll('#settings b').length")).toInt(), 0);
    // Clearing the other one's nickname forgets that charger.
    pageValue(webPage, QStringLiteral("document.querySelectorAll('#set-charger-1 ~ button')[1].click(); 0"));
    ASSERT_TRUE(showsWhen(QStringLiteral("!document.getElementById('set-charger-1')")));
    EXPECT_EQ(fixture.appModel->settings().chargerNames().count(QStringLiteral("45w-travel")), 0u);
    EXPECT_TRUE(webPage.problems.isEmpty()) << webPage.problems.join(QLatin1Char('\n')).toStdString();
}

} // namespace QUILLMERE_UNIT_ID
} // namespace
