// The dashboard page in the web engine it runs in, off screen, against
// documents that the reports made from synthetic histories.

#include "DashboardPageServer.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QWebEngineView>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <utility>

using namespace quillmere;
using namespace quillmere::pagetest;

namespace {
namespace QUILLMERE_UNIT_ID {

namespace {

// The seven section names, in the order the loops below visit them. Each one names an element
// `sec-<name>`, which sectionText reads and select waits on, and a tab `tab-<name>`.
const QStringList sections = {QStringLiteral("now"),        QStringLiteral("today"),  QStringLiteral("sleep"),
                              QStringLiteral("history"),    QStringLiteral("health"), QStringLiteral("background"),
                              QStringLiteral("performance")};

// Parses `<fixtureFolder>/<name>.json` so that tests can compare what the page shows with the
// document's own members. For example, "year" reads `year.json`. Malformed JSON throws from the
// parser, and the test then fails.
nlohmann::json fixture(const QString& name)
{
    return nlohmann::json::parse(readAll(fixtureFolder() + QLatin1Char('/') + name + QStringLiteral(".json")).toStdString());
}

// Dumping a JSON string gives a double-quoted, escaped literal that is also a valid JavaScript
// string literal. This lets selectors and outside names be spliced into scripts. For example,
// `a"b` becomes `"a\"b"`.
QString quoted(const std::string& text)
{
    return QString::fromStdString(nlohmann::json(text).dump());
}

// A listing as the background-items service writes it.
const char* const backgroundListing = R"({"backgroundItems": {"available": true, "full": false, "full_failed": false,
  "days": 7, "groups": [{"name": "Sync Helper", "developer": "Example Ltd", "usage_is_app": false,
  "menu_bar_app": true, "usage": {"app": "Sync Helper", "awake_minutes": 42, "busy_share": 1.5,
  "behind_minutes": 40, "energy_share": 3.2},
  "items": [{"id": "agent-1", "name": "com.example.sync", "kind": "agent", "label": "com.example.sync",
  "is_on": true, "not_allowed": false, "can_switch": true}]}]},
  "setBackgroundItem": {"available": true, "full": false, "full_failed": false, "days": 7, "groups": []},
  "tabChanged": true, "systemStats": true, "saveFile": true, "print": true,
  "getSettings": {"low_battery": true, "low_threshold": 20, "health": true, "cycles": false, "language": "en",
  "show_in_dock": true, "show_in_menu_bar": true, "high_draw": true, "high_draw_watts": 25,
  "charger_names": {"96-usb-c": "Desk charger", "45w-travel-0x1a": "Travel"}, "open_at_login": false,
  "login_status": "notRegistered"},
  "appInfo": {"kind": "app", "path": "/Applications/Xcode.app", "bundle_id": "com.example.xcode", "version": "15.2",
  "electron": false, "system_app": false}, "runningApp": {"running": true, "quittable": true}})";

// One page on its own off-the-record profile with the test's scheme handler.
class DashboardPage : public ::testing::Test {
protected:
    // Runs once, before the suite's first test, so every test's page starts from an engine that
    // prepareEngine has already set up.
    static void SetUpTestSuite() { prepareEngine(); }

    // Builds a fresh profile, server, page and view, in that order. The scheme handler must be on
    // the profile before the page loads anything from it. A failed ASSERT here returns only from
    // open, so the calling test goes on with whatever page it has; the joined problems explain the
    // failure.
    void open(const QString& fixtureName, const QString& macName = QStringLiteral("Studio MacBook"),
              bool bridge = false)
    {
        profile = std::make_unique<QWebEngineProfile>();
        server = std::make_unique<PageServer>();
        // The server is given the fixture to serve and the Mac name that the page is expected to
        // show in its `#mac` element.
        server->serveFixture(fixtureName, macName);
        // The profile is handed a raw pointer to the handler, so the server must outlive the
        // profile; TearDown resets the profile before the server for this reason.
        profile->installUrlSchemeHandler("quillmere", server.get());
        // With a bridge, the page has canned answers keyed by the request types the tests look
        // for, such as backgroundItems, setBackgroundItem, getSettings, appInfo and runningApp.
        // Without one, the page runs as if outside the application.
        if (bridge)
            installBridge(*profile, backgroundListing);
        page = std::make_unique<RecordingPage>(profile.get());
        view = std::make_unique<QWebEngineView>();
        view->setPage(page.get());
        // The same roomy size that Screenshots uses for its full-size pictures.
        view->resize(980, 760);
        view->show();
        // Every message the RecordingPage collected is printed, one per line, if the dashboard
        // fails to load.
        ASSERT_TRUE(loadDashboard(*page)) << page->problems.join(QLatin1Char('\n')).toStdString();
    }

    // Detaches the page from the view before the page is destroyed, then drops the page before its
    // profile and the profile before the handler it uses. The null checks and resets make a second
    // call harmless. EverySectionDrawsTheDocumentsFigures calls this itself between fixtures, and
    // gtest calls it again at the end.
    void TearDown() override
    {
        if (view)
            view->setPage(nullptr);
        page.reset();
        view.reset();
        profile.reset();
        server.reset();
    }

    // Every check in the tests goes through this helper, which hands the script to evaluate and
    // returns its value as a QVariant.
    QVariant js(const QString& script) { return evaluate(*page, script); }

    // Uses textContent, so text inside hidden elements and in sections that are no longer selected
    // still counts.
    QString sectionText(const QString& section)
    {
        return js(QStringLiteral("document.getElementById('sec-%1').textContent").arg(section)).toString();
    }

    int count(const QString& selector)
    {
        // The selector is passed through quoted, so selectors containing quotes, brackets or `=`
        // reach querySelectorAll unchanged.
        return js(QStringLiteral("document.querySelectorAll(%1).length").arg(quoted(selector.toStdString()))).toInt();
    }

    // Sections are drawn when they are selected, so a section may be empty until this call. The
    // wait ends once the section has at least one child element and is no longer hidden. A failed
    // ASSERT returns only from select.
    void select(const QString& section)
    {
        js(QStringLiteral("appSelectTab('%1')").arg(section));
        ASSERT_TRUE(waitFor(*page, QStringLiteral("document.getElementById('sec-%1').childElementCount > 0"
                                                   " && !document.getElementById('sec-%1').hidden")
                                       .arg(section)));
    }

    // Fails with the collected problems, one per line, whenever the RecordingPage has recorded
    // any.
    void expectNoProblems() { EXPECT_TRUE(page->problems.isEmpty()) << page->problems.join(QLatin1Char('\n')).toStdString(); }

    // Declared so that default destruction, which runs in reverse order, drops the view first and
    // the server last. This is the same order TearDown follows.
    std::unique_ptr<PageServer> server;
    std::unique_ptr<QWebEngineProfile> profile;
    std::unique_ptr<RecordingPage> page;
    std::unique_ptr<QWebEngineView> view;
};

// Every section of every fixture draws without a script error, showing the
// figures its members hold.
TEST_F(DashboardPage, EverySectionDrawsTheDocumentsFigures)
{
    // Three fixtures run in one test. Each open replaces the members, and the explicit TearDown at
    // the end of each pass drops the previous page first.
    for (const QString& name : {QStringLiteral("year"), QStringLiteral("new"), QStringLiteral("no-limit")}) {
        SCOPED_TRACE(name.toStdString());
        // The bridge is needed so that the background section has a listing to draw.
        open(name, QStringLiteral("Studio MacBook"), true);
        const nlohmann::json doc = fixture(name);
        EXPECT_EQ(js(QStringLiteral("document.getElementById('mac').textContent")).toString(),
                  QStringLiteral("Studio MacBook"));
        // Selecting every section makes each one draw. The checks below then read each section's
        // text even though only the last selected one is visible.
        for (const QString& section : sections)
            select(section);
        expectNoProblems();

        // Now: the charge, the power draw, the charge limit, the recent sessions.
        const QString now = sectionText(QStringLiteral("now"));
        // The charge is shown as an integer followed by a percent sign; a charge of 73 must appear
        // as "73%".
        EXPECT_TRUE(now.contains(QString::number(doc["current"]["charge"].get<int>()) + QLatin1Char('%')));
        if (doc.contains("power_watts")) {
            // Power is shown with one decimal; 12.345 watts must appear as "12.3 W". This is
            // checked only when the document has the member.
            EXPECT_TRUE(now.contains(QString::number(doc["power_watts"].get<double>(), 'f', 1) + QStringLiteral(" W")));
        }
        // Indexing a missing member of this non-const json yields null, and null differs from
        // false. So only an explicit false expects the "Not available on this Mac" text; a missing
        // or true value expects it to be absent.
        const bool limitKnown = doc["current"]["charge_limit_available"] != false;
        EXPECT_EQ(now.contains(QStringLiteral("Not available on this Mac")), !limitKnown);
        // There is exactly one table row per recorded session.
        EXPECT_EQ(count(QStringLiteral("#sec-now table.rows tbody tr")), int(doc["sessions"].size()));
        for (const auto& app : doc["live_apps"])
            EXPECT_TRUE(now.contains(QString::fromStdString(app["app"].get<std::string>())));

        // Today: one bar per app on battery, each with its week; the away
        // periods and wakes of the last day on the levels chart.
        EXPECT_EQ(count(QStringLiteral("#sec-today details.app-detail")), int(doc["battery_apps"].size()));
        // The document's current timestamp fixes the 24-hour window that the levels chart covers.
        const std::int64_t nowTs = doc["current"]["ts"];
        int awayShown = 0;
        for (const auto& period : doc["away_24h"])
            awayShown += period["to_ts"].get<std::int64_t>() > nowTs - 86400 && period["from_ts"].get<std::int64_t>() < nowTs;
        // Bands and wake marks are only checked when the levels array is non-empty.
        if (!doc["levels"].empty()) {
            EXPECT_EQ(count(QStringLiteral("#sec-today svg.chart rect.band")), awayShown);
            // There is one mark line per wake in the last 24 hours.
            EXPECT_EQ(count(QStringLiteral("#sec-today svg.chart line.mark")), int(doc["wakes_24h"].size()));
        }
        // The "Yesterday" comparison is expected only when the document carries day_compare.
        if (doc.contains("day_compare")) {
            EXPECT_TRUE(sectionText(QStringLiteral("today")).contains(QStringLiteral("Yesterday")));
        }

        // Sleep: last night's verdict and dark wakes, one row per night.
        const QString sleep = sectionText(QStringLiteral("sleep"));
        if (doc.contains("night")) {
            // When a night is present there is exactly one verdict, and its dark-wake count
            // appears in the text. Otherwise the placeholder sentence appears.
            EXPECT_EQ(count(QStringLiteral("#sec-sleep .verdict")), 1);
            EXPECT_TRUE(sleep.contains(QString::number(doc["night"]["dark_wakes"].get<int>())));
        } else {
            EXPECT_TRUE(sleep.contains(QStringLiteral("No night recorded yet.")));
        }
        const int nights = int(doc["sleep"]["nights"].size());
        if (nights > 0) {
            // The nights table is taken to be the third child card of the sleep section. nth-child
            // counts all sibling elements, so inserting or reordering cards changes which table is
            // counted.
            EXPECT_EQ(count(QStringLiteral("#sec-sleep .card:nth-child(3) table.rows tbody tr")), nights);
        }

        // History: a row per day (the newest month at first), weeks and months.
        const int days = int(doc["daily_reports"].size());
        // At first the table shows at most 31 days, so a year of 365 reports expects 31 rows and a
        // document with 3 reports expects 3.
        EXPECT_EQ(count(QStringLiteral("#sec-history .card:nth-child(3) table.rows tbody tr")), std::min(days, 31));
        // The weeks and months tables, the fourth and fifth cards, each show at most 26 rows.
        EXPECT_EQ(count(QStringLiteral("#sec-history .card:nth-child(4) table.rows tbody tr")),
                  std::min(int(doc["period_reports"]["weeks"].size()), 26));
        EXPECT_EQ(count(QStringLiteral("#sec-history .card:nth-child(5) table.rows tbody tr")),
                  std::min(int(doc["period_reports"]["months"].size()), 26));

        // Health: the history as a line, one entry per change, the wear.
        EXPECT_EQ(count(QStringLiteral("#sec-health svg.chart path.series.health")),
                  doc["health_history"].empty() ? 0 : 1);
        // There is one details element per health change. "Wear since" is expected in every
        // fixture.
        EXPECT_EQ(count(QStringLiteral("#sec-health details.change")), int(doc["health_changes"].size()));
        EXPECT_TRUE(sectionText(QStringLiteral("health")).contains(QStringLiteral("Wear since")));

        // Background: the listing the application gave, with its switch.
        EXPECT_TRUE(sectionText(QStringLiteral("background")).contains(QStringLiteral("Sync Helper")));
        // The listing holds one item that is on and may be switched, so exactly one enabled switch
        // is checked.
        EXPECT_EQ(count(QStringLiteral("#sec-background button[role=switch][aria-checked=true]:not(:disabled)")), 1);

        // Performance: the apps of the last day's slots, heaviest first.
        std::set<std::string> apps;
        // Collects distinct app names across all slots of the last day, so an app that appears in
        // several slots is counted once.
        for (const auto& bucket : doc["app_buckets_24h"])
            for (const auto& app : bucket["apps"])
                apps.insert(app["app"].get<std::string>());
        // The performance list shows the distinct apps, capped at ten rows.
        EXPECT_EQ(count(QStringLiteral("#sec-performance .card:nth-child(3) .app-row")), std::min<int>(int(apps.size()), 10));
        expectNoProblems();
        // Drops this fixture's page before the next iteration's open. gtest's own TearDown call at
        // the end then finds only null members.
        TearDown();
    }
}

// The page reports the user's choice of section, asks for system figures
// only while "performance" is shown, and switches a background item by its id.
TEST_F(DashboardPage, AsksTheApplicationThroughItsBridge)
{
    // The bridge records each request the page makes in `appRequests`, which this test reads back.
    open(QStringLiteral("year"), QStringLiteral("Studio MacBook"), true);
    // Visiting performance and then leaving it for background should turn the system figures on
    // and then off again.
    js(QStringLiteral("document.getElementById('tab-performance').click()"));
    js(QStringLiteral("document.getElementById('tab-background').click()"));
    // The switch exists only after the background listing has arrived and been drawn.
    ASSERT_TRUE(waitFor(*page, QStringLiteral("document.querySelector('#sec-background .switch')")));
    // The single item starts on, so clicking its switch should ask to turn agent-1 off.
    js(QStringLiteral("document.querySelector('#sec-background .switch').click()"));
    ASSERT_TRUE(waitFor(*page, QStringLiteral("appRequests.some(r => r.type === 'setBackgroundItem')")));
    const QString requests = js(QStringLiteral("JSON.stringify(appRequests)")).toString();
    const nlohmann::json asked = nlohmann::json::parse(requests.toStdString());
    // `has` compares whole objects with json equality, so a request matches only if it has exactly
    // the listed members and values.
    std::vector<nlohmann::json> seen(asked.begin(), asked.end());
    const auto has = [&](const nlohmann::json& wanted) {
        return std::find(seen.begin(), seen.end(), wanted) != seen.end();
    };
    EXPECT_TRUE(has({{"type", "tabChanged"}, {"tab", "performance"}})) << requests.toStdString();
    EXPECT_TRUE(has({{"type", "systemStats"}, {"on", true}}));
    EXPECT_TRUE(has({{"type", "systemStats"}, {"on", false}}));
    // The listing request carries no member other than its type.
    EXPECT_TRUE(has({{"type", "backgroundItems"}}));
    EXPECT_TRUE(has({{"type", "setBackgroundItem"}, {"id", "agent-1"}, {"on", false}}));
    // The application's own choice is not echoed back.
    js(QStringLiteral("appRequests.length = 0; appSelectTab('sleep')"));
    EXPECT_EQ(js(QStringLiteral("appRequests.filter(r => r.type === 'tabChanged').length")).toInt(), 0);
    expectNoProblems();
}

// The menu's export saves the shown day's readings as comma-separated text,
// one line per reading; its print shows that day and asks for the print sheet.
TEST_F(DashboardPage, ExportsAndPrintsTheDay)
{
    open(QStringLiteral("year"), QStringLiteral("Studio MacBook"), true);
    const nlohmann::json doc = fixture(QStringLiteral("year"));
    // The newest day is first in daily_reports. Its stored report in `year-days/<date>.json` holds
    // the readings the export should contain.
    const std::string today = doc["daily_reports"][0]["date"];
    const nlohmann::json report = nlohmann::json::parse(
        readAll(fixtureFolder() + QStringLiteral("/year-days/") + QString::fromStdString(today) + QStringLiteral(".json"))
            .toStdString());
    // The `&&` guard avoids a TypeError if the function is missing; the wait below then fails
    // instead.
    js(QStringLiteral("appExportDay && appExportDay()"));
    ASSERT_TRUE(waitFor(*page, QStringLiteral("appRequests.some(r => r.type === 'saveFile')")));
    const nlohmann::json save = nlohmann::json::parse(
        js(QStringLiteral("JSON.stringify(appRequests.find(r => r.type === 'saveFile'))")).toString().toStdString());
    // The saved file is named after the day, for example `battery-<date>.csv`.
    EXPECT_EQ(save["name"], "battery-" + today + ".csv");
    // SkipEmptyParts drops the empty piece after a trailing newline, so only real lines are
    // counted.
    const QStringList lines = QString::fromStdString(save["text"].get<std::string>()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // There is one header line plus one line per reading; 288 readings give 289 lines.
    ASSERT_EQ(lines.size(), int(report["levels"].size()) + 1);
    EXPECT_EQ(lines[0], QStringLiteral("time,charge,mode,dark_wake,system_mw,battery_temp"));
    // The first data line must begin with the first reading's `at` value followed by a comma.
    EXPECT_TRUE(lines[1].startsWith(QString::fromStdString(report["levels"][0]["at"].get<std::string>() + ",")));

    // Printing a day must leave the history section visible and draw the day panel's chart before
    // asking for the print sheet.
    js(QStringLiteral("appPrint && appPrint('day')"));
    ASSERT_TRUE(waitFor(*page, QStringLiteral("appRequests.some(r => r.type === 'print')")));
    EXPECT_FALSE(js(QStringLiteral("document.getElementById('sec-history').hidden")).toBool());
    EXPECT_TRUE(waitFor(*page, QStringLiteral("document.querySelector('.day-panel svg.chart')")));
    expectNoProblems();
}

// Names that come from outside are shown as the text they are and run nothing.
TEST_F(DashboardPage, OutsideTextIsShownAndNeverRun)
{
    // Markup that would fire its error handler and set a window flag if the page ever inserted it
    // as HTML instead of text.
    const std::string hostile = "<img src=x onerror=\"window.ranOutsideText=1\">";
    nlohmann::json doc = fixture(QStringLiteral("year"));
    doc["live_apps"][0]["app"] = hostile;
    doc["battery_apps"][0]["app"] = hostile;
    // Copies the first app_details entry under the hostile name, so the renamed app still has
    // details to show. This relies on app_details being non-empty.
    doc["app_details"][hostile] = doc["app_details"].begin().value();
    // A cause string that would end a script element early if the document were ever spliced into
    // an inline script.
    doc["sleep"]["causes"][0]["cause"] = "</script><script>window.ranOutsideText=2</script>";
    // Built by hand instead of with open because the page comes from filledPage with the edited
    // document and the hostile text as the Mac name. No view or bridge is made here, and
    // TearDown's null check covers the missing view.
    profile = std::make_unique<QWebEngineProfile>();
    server = std::make_unique<PageServer>();
    server->page = filledPage(QByteArray::fromStdString(doc.dump()), QString::fromStdString(hostile));
    profile->installUrlSchemeHandler("quillmere", server.get());
    page = std::make_unique<RecordingPage>(profile.get());
    ASSERT_TRUE(loadDashboard(*page));
    for (const QString& section : sections)
        select(section);
    // The update notes also carry the hostile text, through its English list.
    js(QStringLiteral("appUpdate({build: '9', notes: {en: [%1]}})").arg(quoted(hostile)));

    // The Mac name must come back character for character, which only happens if it was set as
    // text.
    EXPECT_EQ(js(QStringLiteral("document.getElementById('mac').textContent")).toString().toStdString(), hostile);
    EXPECT_TRUE(sectionText(QStringLiteral("now")).contains(QString::fromStdString(hostile)));
    EXPECT_TRUE(sectionText(QStringLiteral("today")).contains(QString::fromStdString(hostile)));
    EXPECT_TRUE(sectionText(QStringLiteral("sleep")).contains(QStringLiteral("</script><script>")));
    EXPECT_TRUE(js(QStringLiteral("document.getElementById('update-notes').textContent")).toString()
                    .contains(QString::fromStdString(hostile)));
    // Any img element other than an app icon would mean the markup became an element.
    EXPECT_EQ(count(QStringLiteral("img:not(.app-icon)")), 0);
    // No script element may appear in the body, including one from the cause string.
    EXPECT_EQ(count(QStringLiteral("body script")), 0);
    // Give an error handler every chance to have run.
    waitFor(*page, QStringLiteral("window.ranOutsideText"), 500);
    EXPECT_TRUE(js(QStringLiteral("window.ranOutsideText === undefined")).toBool());
    expectNoProblems();
}

// The now section follows the live figures pushed every second.
TEST_F(DashboardPage, LiveFiguresUpdateTheNowSection)
{
    open(QStringLiteral("year"));
    // A full push. system_mw 20500 should show as "20.5 W", voltage_mv 12100 as "12.10 V",
    // input_mw 60000 as "60.0 W" and the chip temperature as "Chip 55.5 °C". charging true should
    // give the "Charging" label and the meter's charging class.
    js(QStringLiteral("appLive({ts: 1797339960, charge: 42, plugged: true, charging: true, full: false,"
                      " system_mw: 20500, battery_mw: 31000, amperage_ma: 2600, voltage_mv: 12100,"
                      " input_mw: 60000, input_mv: 20000, apps: {ts: 1797339950, temps: {chip: 55.5},"
                      " cores: 8, apps: [{app: 'Live Editor', cpu: 33.3, power: 12.5, gpu: 0}]}})"));
    const QString now = sectionText(QStringLiteral("now"));
    EXPECT_TRUE(now.contains(QStringLiteral("42%")));
    EXPECT_TRUE(now.contains(QStringLiteral("Charging")));
    EXPECT_TRUE(now.contains(QStringLiteral("20.5 W")));
    EXPECT_TRUE(now.contains(QStringLiteral("12.10 V")));
    EXPECT_TRUE(now.contains(QStringLiteral("60.0 W")));
    EXPECT_TRUE(now.contains(QStringLiteral("Chip 55.5 °C")));
    EXPECT_TRUE(now.contains(QStringLiteral("Live Editor")));
    // The class name is compared exactly, so any extra class on the meter fails this check.
    EXPECT_EQ(js(QStringLiteral("document.querySelector('#sec-now .meter.battery').className")).toString(),
              QStringLiteral("meter battery charging"));
    // A push without the optional members keeps the page whole.
    js(QStringLiteral("appLive({ts: 1797339961, charge: 41, plugged: false, charging: false, full: false})"));
    EXPECT_TRUE(sectionText(QStringLiteral("now")).contains(QStringLiteral("41%")));
    EXPECT_TRUE(sectionText(QStringLiteral("now")).contains(QStringLiteral("On battery")));
    expectNoProblems();
}

// Arabic turns the page right to left with Arabic texts and Latin digits.
TEST_F(DashboardPage, ArabicFlipsTheLayoutAndTexts)
{
    open(QStringLiteral("year"));
    // Switching the language must set both the document's direction and its lang attribute.
    js(QStringLiteral("appSetLanguage('ar')"));
    EXPECT_EQ(js(QStringLiteral("document.documentElement.dir")).toString(), QStringLiteral("rtl"));
    EXPECT_EQ(js(QStringLiteral("document.documentElement.lang")).toString(), QStringLiteral("ar"));
    EXPECT_EQ(js(QStringLiteral("document.querySelector('#tab-now span').textContent")).toString(), QStringLiteral("الآن"));
    for (const QString& section : sections) {
        select(section);
        const QString text = sectionText(section);
        // Matches Arabic-Indic digits (U+0660 to U+0669) and extended Arabic-Indic digits (U+06F0
        // to U+06F9). No section may use them, so the figures stay in Latin digits.
        EXPECT_FALSE(text.contains(QRegularExpression(QStringLiteral("[\u0660-\u0669\u06F0-\u06F9]"))))
            << section.toStdString();
    }
    EXPECT_TRUE(sectionText(QStringLiteral("today")).contains(QStringLiteral("على البطارية")));
    // The tab row's arrow keys follow the reading direction.
    js(QStringLiteral("appSelectTab('sleep'); document.getElementById('tab-sleep').dispatchEvent("
                      "new KeyboardEvent('keydown', {key: 'ArrowLeft', bubbles: true}))"));
    EXPECT_EQ(js(QStringLiteral("document.querySelector('[role=tab][aria-selected=true]').id")).toString(),
              QStringLiteral("tab-history"));
    // Switching back must restore left to right and the English tab label.
    js(QStringLiteral("appSetLanguage('en')"));
    EXPECT_EQ(js(QStringLiteral("document.documentElement.dir")).toString(), QStringLiteral("ltr"));
    EXPECT_EQ(js(QStringLiteral("document.querySelector('#tab-now span').textContent")).toString(), QStringLiteral("Now"));
    expectNoProblems();
}

// A "part / whole" figure keeps its order on screen in both directions, and
// a mixed line of Arabic words and a figure keeps the Arabic reading order.
TEST_F(DashboardPage, FiguresKeepTheirOrderInEitherDirection)
{
    open(QStringLiteral("year"));
    // Where on screen the first occurrence of `part` in the element's text
    // starts, and where that of `other` does.
    const auto lefts = [this](const QString& element, const QString& part, const QString& other) {
        const QVariantList found = js(QStringLiteral(
            "(() => { const node = %1; if (!node) return [];"
            " const walker = document.createTreeWalker(node, NodeFilter.SHOW_TEXT);"
            " const at = (text) => { walker.currentNode = node; for (let n = walker.nextNode(); n; n = walker.nextNode()) {"
            "   const i = n.data.indexOf(text); if (i >= 0) { const r = document.createRange();"
            "   r.setStart(n, i); r.setEnd(n, i + text.length); return r.getBoundingClientRect().left; } } return null; };"
            " return [at(%2), at(%3)]; })()")
                                          .arg(element, quoted(part.toStdString()), quoted(other.toStdString())))
                                       .toList();
        return found.size() == 2 && !found[0].isNull() && !found[1].isNull()
            ? std::optional(std::pair(found[0].toDouble(), found[1].toDouble()))
            : std::nullopt;
    };
    // Finds the capacity value through whatever the current language's 'now.capacity' text is, so
    // the same expression works in English and Arabic.
    const QString capacity = QStringLiteral("Array.from(document.querySelectorAll('#sec-now dt')).find(n =>"
                                            " n.textContent === DashboardTexts[document.documentElement.lang]"
                                            "['now.capacity']).nextElementSibling");
    // Finds the memory stat's value in the same language-independent way, through the
    // 'perf.memory' label.
    const QString memory = QStringLiteral("Array.from(document.querySelectorAll('#sec-performance .stat')).find(n =>"
                                          " n.querySelector('.label').textContent === DashboardTexts["
                                          "document.documentElement.lang]['perf.memory']).querySelector('.value')");
    // The same left-to-right order is expected in both languages, so figures are not mirrored in
    // right-to-left text.
    for (const char* language : {"en", "ar"}) {
        SCOPED_TRACE(language);
        js(QStringLiteral("appSetLanguage('%1')").arg(QLatin1String(language)));
        select(QStringLiteral("now"));
        // The figures as the text holds them, without marks of direction.
        const QString remaining = js(capacity + QStringLiteral(".textContent")).toString().remove(QChar(0x2066)).remove(QChar(0x2069));
        const QStringList figures = remaining.split(QStringLiteral(" / "));
        ASSERT_EQ(figures.size(), 2) << remaining.toStdString();
        // Only the first space-separated word of each side is searched for. A text such as "4512
        // mAh / 5000 mAh" searches for "4512" and "5000".
        const auto battery = lefts(capacity, figures[0].section(QLatin1Char(' '), 0, 0),
                                   figures[1].section(QLatin1Char(' '), 0, 0));
        ASSERT_TRUE(battery);
        // The part must start to the left of the whole.
        EXPECT_LT(battery->first, battery->second) << remaining.toStdString();
        // A session's charge, "from → to", as the table's last cell shows it.
        const QString session = QStringLiteral("document.querySelector('#sec-now tbody tr td:last-child')");
        const QStringList charges = js(session + QStringLiteral(".textContent")).toString().remove(QChar(0x2066))
                                        .remove(QChar(0x2069)).split(QStringLiteral(" → "));
        ASSERT_EQ(charges.size(), 2);
        // The whole "from" side is searched for, but only the first word of the "to" side.
        const auto charge = lefts(session, charges[0], charges[1].section(QLatin1Char(' '), 0, 0));
        ASSERT_TRUE(charge);
        EXPECT_LT(charge->first, charge->second) << charges.join(QStringLiteral(" → ")).toStdString();

        select(QStringLiteral("performance"));
        // The memory figures the test expects, 10.9 and 16.0, match 11200 and 16384 divided by
        // 1024 and shown to one decimal.
        js(QStringLiteral("appLive({ts: 1797339960, charge: 45, plugged: false, charging: false, full: false,"
                          " machine: {ts: 1797339960, apps: [], memory: {total_mb: 16384, used_mb: 11200,"
                          " app_mb: 7000, wired_mb: 2000, compressed_mb: 900, cached_mb: 3000, swap_mb: 512,"
                          " pressure: 'normal'}}})"));
        const auto used = lefts(memory, QStringLiteral("10.9"), QStringLiteral("16.0"));
        ASSERT_TRUE(used) << js(memory + QStringLiteral(".textContent")).toString().toStdString();
        // The used figure must start to the left of the total.
        EXPECT_LT(used->first, used->second);
    }
    // An Arabic sentence that begins with a figure and a Latin unit still
    // reads from the right: the figure comes first, at the right.
    select(QStringLiteral("health"));
    // Finds the health entry whose text holds " mAh" followed by the given Arabic word and a
    // space.
    const QString change = QStringLiteral("Array.from(document.querySelectorAll('#sec-health dd')).find(n =>"
                                          " n.textContent.includes(' mAh %1 '))")
                               .arg(QStringLiteral("منذ"));
    const auto sentence = lefts(change, QStringLiteral(" mAh"), QStringLiteral("منذ"));
    ASSERT_TRUE(sentence);
    // In this Arabic sentence the figure's unit must sit to the right of the word, so its left
    // edge is the larger one.
    EXPECT_GT(sentence->first, sentence->second);
    expectNoProblems();
}

// A newer document redraws the shown section and, later, the others.
TEST_F(DashboardPage, ANewDocumentRedraws)
{
    open(QStringLiteral("year"));
    // History is the shown section when the newer document arrives.
    select(QStringLiteral("history"));
    const QByteArray newer = readAll(fixtureFolder() + QStringLiteral("/new.json"));
    // Delivers the newer document's raw bytes as a "battery-data" event. The shown section must
    // redraw at once, before any other section is selected.
    js(QString::fromUtf8(eventScript("battery-data", newer)));
    const nlohmann::json doc = fixture(QStringLiteral("new"));
    // The daily row count is compared with the new document's report count directly, with no cap
    // applied.
    EXPECT_EQ(count(QStringLiteral("#sec-history .card:nth-child(3) table.rows tbody tr")), int(doc["daily_reports"].size()));
    select(QStringLiteral("now"));
    // The now section, drawn after the event, shows the new document's figures, and the status
    // element follows them too.
    EXPECT_TRUE(sectionText(QStringLiteral("now")).contains(QStringLiteral("60%")));
    EXPECT_TRUE(sectionText(QStringLiteral("now")).contains(QStringLiteral("Desk charger")));
    EXPECT_TRUE(js(QStringLiteral("document.getElementById('status').textContent")).toString().contains(QStringLiteral("Charging")));
    expectNoProblems();
}

// A day's report is fetched when the user opens the day, and a day that the
// application does not have says so.
TEST_F(DashboardPage, DaysLoadOnDemand)
{
    open(QStringLiteral("year"));
    select(QStringLiteral("history"));
    // Opens the first listed day, which is daily_reports[0].
    js(QStringLiteral("document.querySelector('#sec-history table.rows tbody tr button.link').click()"));
    ASSERT_TRUE(waitFor(*page, QStringLiteral("document.querySelector('.day-panel svg.chart')")));
    const QString day = QString::fromStdString(fixture(QStringLiteral("year"))["daily_reports"][0]["date"]);
    // The server keeps the days it was asked for, so this shows the report was fetched when the
    // day was opened.
    EXPECT_TRUE(server->days.count(day));
    const QString panel = js(QStringLiteral("document.querySelector('.day-panel').textContent")).toString();
    EXPECT_TRUE(panel.contains(QStringLiteral("Sessions")));
    // The oldest day of the year has no script here.
    js(QStringLiteral("document.querySelector('#sec-history .more').click()"));
    js(QStringLiteral("Array.from(document.querySelectorAll('#sec-history table.rows tbody tr button.link')).pop().click()"));
    EXPECT_TRUE(waitFor(*page, QStringLiteral("document.querySelector('.day-panel').textContent.includes('could not be loaded')")));
    // The failed fetch of that day is an expected problem. Only problems mentioning
    // "daily-history" are dropped; any other problem still fails the test.
    page->problems.removeIf([](const QString& problem) { return problem.contains(QStringLiteral("daily-history")); });
    expectNoProblems();
}

// A chart card's picture control draws the card's title and charts into a
// PNG the application can decode, and shows what the application replied.
TEST_F(DashboardPage, AChartsPictureGoesToTheApplicationAsPng)
{
    open(QStringLiteral("year"), QStringLiteral("Studio MacBook"), true);
    select(QStringLiteral("today"));
    // Makes the application reply with success, clears the log, then clicks the save control of
    // the today section's first chart card.
    js(QStringLiteral("appReplies.shareImage = true; appRequests.length = 0;"
                      "document.querySelector('#sec-today .card .chart-save').click()"));
    ASSERT_TRUE(waitFor(*page, QStringLiteral("appRequests.some(r => r.type === 'shareImage')")));
    const nlohmann::json saved = nlohmann::json::parse(
        js(QStringLiteral("JSON.stringify(appRequests.find(r => r.type === 'shareImage'))")).toString().toStdString());
    // A save request carries the card's title as its name and a rectangle larger than 100 by 100.
    EXPECT_EQ(saved["action"], "save");
    EXPECT_EQ(saved["name"], "The last 24 hours");
    EXPECT_GT(saved["rect"]["w"].get<double>(), 100);
    EXPECT_GT(saved["rect"]["h"].get<double>(), 100);
    const std::string base64 = saved["png"];
    // The image must be bare base64, not a data URL.
    ASSERT_FALSE(base64.starts_with("data:"));
    // With AbortOnBase64DecodingErrors, any invalid character makes the decode fail. The result
    // then converts to false and the ASSERT stops the test.
    const auto decoded = QByteArray::fromBase64Encoding(QByteArray::fromStdString(base64),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    ASSERT_TRUE(decoded);
    QImage picture;
    ASSERT_TRUE(picture.loadFromData(decoded.decoded, "PNG"));
    const int chartWidth = js(QStringLiteral("document.querySelector('#sec-today svg.chart').viewBox.baseVal.width")).toInt();
    // The picture must be at least twice the chart's viewBox width; a chart 700 units wide needs a
    // picture at least 1400 pixels wide.
    EXPECT_GE(picture.width(), 2 * chartWidth);
    // The battery's line is drawn in its own colour, not left as an empty card.
    int batteryPixels = 0;
    // Counts pixels within 19 of the reference colour on each channel. A pixel of (60, 190, 95)
    // differs by 8, 9 and 6 and counts, but one whose red differs by exactly 20 does not.
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const QColor pixel = picture.pixelColor(x, y);
            batteryPixels += std::abs(pixel.red() - 52) < 20 && std::abs(pixel.green() - 199) < 20
                && std::abs(pixel.blue() - 89) < 20;
        }
    // More than 200 such pixels means the battery line was drawn, not left out of the picture.
    EXPECT_GT(batteryPixels, 200);
    EXPECT_TRUE(waitFor(*page, QStringLiteral("document.querySelector('#sec-today .chart-note').textContent === 'Picture saved.'")));
    // The picture is kept under the executable's folder; mkpath creates the folder if it is
    // missing, and the save result is not checked.
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots/dashboard");
    QDir().mkpath(folder);
    picture.save(folder + QStringLiteral("/picture-today-en-light.png"));

    // The Arabic title reads right to left on a dark card.
    js(QStringLiteral("appSetLanguage('ar'); document.documentElement.dataset.theme = 'dark'"));
    select(QStringLiteral("health"));
    js(QStringLiteral("appRequests.length = 0; document.querySelector('#sec-health .card .chart-save').click()"));
    ASSERT_TRUE(waitFor(*page, QStringLiteral("appRequests.some(r => r.type === 'shareImage')")));
    QImage arabic;
    // Unlike the strict decode above, fromBase64 here skips invalid characters instead of failing.
    EXPECT_TRUE(arabic.loadFromData(QByteArray::fromBase64(js(QStringLiteral("appRequests[0].png")).toString().toLatin1()), "PNG"));
    arabic.save(folder + QStringLiteral("/picture-health-ar-dark.png"));
    EXPECT_EQ(js(QStringLiteral("appRequests[0].name")).toString(), QStringLiteral("الصحة مع الوقت"));
    // Restores English and the default theme, so the note text checked below is the English one.
    js(QStringLiteral("appSetLanguage('en'); delete document.documentElement.dataset.theme"));
    select(QStringLiteral("today"));

    // Sharing that the application refuses says why, where the user looks.
    js(QStringLiteral("appReplies.shareImage = {'$error': 'Not a PNG'}; appRequests.length = 0;"
                      "document.querySelector('#sec-today .card .chart-share').click()"));
    ASSERT_TRUE(waitFor(*page, QStringLiteral("appRequests.some(r => r.type === 'shareImage')")));
    EXPECT_EQ(js(QStringLiteral("appRequests[0].action")).toString(), QStringLiteral("share"));
    EXPECT_TRUE(waitFor(*page, QStringLiteral("document.querySelector('#sec-today .chart-note.warning').textContent === 'Not a PNG'")));
    expectNoProblems();
}

// An app's row tells what the application knows of it, and offers Quit only
// while the app runs and may be quit.
TEST_F(DashboardPage, AnAppsRowOffersQuitOnlyWhenItMayBeQuit)
{
    open(QStringLiteral("year"), QStringLiteral("Studio MacBook"), true);
    select(QStringLiteral("today"));
    const QString name = js(QStringLiteral("document.querySelector('#sec-today details.app-detail .app-name span').textContent")).toString();
    ASSERT_FALSE(name.isEmpty());
    // Sets the runningApp reply, closes the row, waits 150 ms with a condition that is never true,
    // then reopens the row so it asks again. After the facts list appears it waits a further 200
    // ms so the reply can be drawn.
    const auto openRow = [&](const char* running) {
        js(QStringLiteral("appRequests.length = 0; appReplies.runningApp = %1;"
                          "document.querySelector('#sec-today details.app-detail').open = false").arg(QLatin1String(running)));
        waitFor(*page, QStringLiteral("false"), 150);
        js(QStringLiteral("document.querySelector('#sec-today details.app-detail').open = true"));
        EXPECT_TRUE(waitFor(*page, QStringLiteral("appRequests.some(r => r.type === 'runningApp')")));
        EXPECT_TRUE(waitFor(*page, QStringLiteral("document.querySelector('#sec-today .app-facts dl')")));
        waitFor(*page, QStringLiteral("false"), 200);
    };
    // This appInfo reply is used for all three openings of the row.
    js(QStringLiteral("appReplies.appInfo = {kind: 'app', path: '/opt/Editor.app', version: '2.1', electron: true,"
                      " system_app: false}"));

    openRow("{running: true, quittable: false}");
    // Compared as a string, so the request must hold exactly type then name, in that order, with
    // the row's app name.
    EXPECT_EQ(js(QStringLiteral("JSON.stringify(appRequests.find(r => r.type === 'appInfo'))")).toString(),
              QStringLiteral("{\"type\":\"appInfo\",\"name\":%1}").arg(quoted(name.toStdString())));
    const QString facts = js(QStringLiteral("document.querySelector('#sec-today .app-facts').textContent")).toString();
    EXPECT_TRUE(facts.contains(QStringLiteral("2.1")));
    EXPECT_TRUE(facts.contains(QStringLiteral("/opt/Editor.app")));
    // A running app that may not be quit shows "Running now" but no Quit button.
    EXPECT_TRUE(facts.contains(QStringLiteral("Running now")));
    EXPECT_EQ(count(QStringLiteral("#sec-today .app-facts button.quit")), 0);

    openRow("{running: false, quittable: false}");
    EXPECT_FALSE(js(QStringLiteral("document.querySelector('#sec-today .app-facts').textContent")).toString()
                     .contains(QStringLiteral("Running now")));
    // An app that is not running shows neither the running text nor Quit.
    EXPECT_EQ(count(QStringLiteral("#sec-today .app-facts button.quit")), 0);

    openRow("{running: true, quittable: true}");
    ASSERT_EQ(count(QStringLiteral("#sec-today .app-facts button.quit")), 1);
    // A false quitApp reply must leave the row saying the app did not quit.
    js(QStringLiteral("appReplies.quitApp = false; document.querySelector('#sec-today .app-facts button.quit').click()"));
    EXPECT_TRUE(waitFor(*page, QStringLiteral("document.querySelector('#sec-today .app-running').textContent.includes('did not quit')")));
    EXPECT_EQ(js(QStringLiteral("JSON.stringify(appRequests.find(r => r.type === 'quitApp'))")).toString(),
              QStringLiteral("{\"type\":\"quitApp\",\"name\":%1}").arg(quoted(name.toStdString())));
    js(QStringLiteral("appReplies.quitApp = true; document.querySelector('#sec-today .app-facts button.quit').click()"));
    EXPECT_TRUE(waitFor(*page, QStringLiteral("document.querySelector('#sec-today .app-running').textContent.includes('has quit')")));
    // After a successful quit, the button goes away.
    EXPECT_EQ(count(QStringLiteral("#sec-today .app-facts button.quit")), 0);

    // A list's app name opens the same facts under its row, and closes them.
    select(QStringLiteral("performance"));
    // The runningApp reply is still running and quittable from the last openRow, so the facts
    // opened from this list should include a Quit button.
    const QString listed = QStringLiteral("document.querySelector('#sec-performance .card:nth-child(3) .app-name.openable')");
    js(QStringLiteral("appRequests.length = 0; %1.click()").arg(listed));
    // The facts appear in the element that follows the name's row.
    EXPECT_TRUE(waitFor(*page, QStringLiteral("%1.closest('.app-row').nextElementSibling.querySelector('button.quit')").arg(listed)));
    EXPECT_EQ(js(QStringLiteral("appRequests.find(r => r.type === 'runningApp').name === %1.textContent").arg(listed)).toBool(), true);
    EXPECT_EQ(js(listed + QStringLiteral(".getAttribute('aria-expanded')")).toString(), QStringLiteral("true"));
    // Enter on the expanded name closes the facts again. The event does not bubble, so only the
    // name's own handler can act on it.
    js(listed + QStringLiteral(".dispatchEvent(new KeyboardEvent('keydown', {key: 'Enter'}))"));
    EXPECT_EQ(count(QStringLiteral("#sec-performance .card:nth-child(3) .app-facts")), 0);
    expectNoProblems();
}

// The system's settings open from where the page shows their figures, and
// a refusal is said next to the link.
TEST_F(DashboardPage, SystemSettingsOpenFromTheirFigures)
{
    open(QStringLiteral("year"), QStringLiteral("Studio MacBook"), true);
    // Refuses the battery settings but accepts the settings pane, so the first click should
    // produce the refusal text.
    js(QStringLiteral("appReplies.openBatterySettings = false; appReplies.openSettingsPane = true;"
                      "document.querySelector('#sec-now .system-link button').click()"));
    ASSERT_TRUE(waitFor(*page, QStringLiteral("appRequests.some(r => r.type === 'openBatterySettings')")));
    EXPECT_TRUE(waitFor(*page, QStringLiteral("document.querySelector('#sec-now .system-link').textContent.includes('could not be opened')")));
    select(QStringLiteral("performance"));
    // Storage figures in a live push make the performance section's system link appear. Its
    // request must name the storage pane.
    js(QStringLiteral("appLive({ts: 1797339960, charge: 45, plugged: false, charging: false, full: false,"
                      " machine: {ts: 1797339960, apps: [], storage: {total_mb: 494384, free_mb: 201000}, apps_open: 2}})"));
    ASSERT_TRUE(waitFor(*page, QStringLiteral("document.querySelector('#sec-performance .system-link button')")));
    js(QStringLiteral("document.querySelector('#sec-performance .system-link button').click()"));
    EXPECT_TRUE(waitFor(*page, QStringLiteral("appRequests.some(r => r.type === 'openSettingsPane' && r.pane === 'storage')")));
    expectNoProblems();
}

// What woke the Mac reads in the page's language, wherever it shows.
TEST_F(DashboardPage, WakeCausesAreTranslated)
{
    open(QStringLiteral("year"));
    select(QStringLiteral("sleep"));
    const QString english = sectionText(QStringLiteral("sleep"));
    // The year fixture's wake cause is expected to read as a full sentence with its count of 99.
    // The raw key "wifi" must never show.
    EXPECT_TRUE(english.contains(QStringLiteral("Wi-Fi woke the Mac 99 times"))) << english.toStdString();
    EXPECT_TRUE(english.contains(QStringLiteral("What to do: turn off waking for network access")));
    EXPECT_FALSE(english.contains(QStringLiteral("wifi")));
    js(QStringLiteral("appSetLanguage('ar')"));
    select(QStringLiteral("sleep"));
    const QString arabic = sectionText(QStringLiteral("sleep"));
    EXPECT_TRUE(arabic.contains(QStringLiteral("أيقظ الواي فاي الماك 99 مرة"))) << arabic.toStdString();
    EXPECT_TRUE(arabic.contains(QStringLiteral("أخرى")));
    // Whole-word raw keys must not leak into the Arabic text.
    EXPECT_FALSE(arabic.contains(QRegularExpression(QStringLiteral("\\b(wifi|other|network)\\b")))) << arabic.toStdString();
    select(QStringLiteral("today"));
    // The chart tooltips in the today section must not carry the raw key either.
    EXPECT_FALSE(js(QStringLiteral("Array.from(document.querySelectorAll('#sec-today svg title'))"
                                   ".map(n => n.textContent).join(' ')")).toString().contains(QStringLiteral("wifi")));
    expectNoProblems();
}

// The battery's condition and the memory pressure read in the page's
// language; a word the page has no text for is shown as it came.
TEST_F(DashboardPage, ConditionAndMemoryPressureAreTranslated)
{
    // Each case sends a battery condition in the document and a memory pressure in a live push,
    // under one language, with the texts expected for both.
    struct Case {
        const char* condition;
        const char* pressure;
        const char* language;
        QString shownCondition;
        QString shownPressure;
    };
    // Known words are translated. Words the page has no text for, here "Overheat" and "severe",
    // pass through unchanged, even inside an Arabic pressure label.
    const Case cases[] = {
        {"Normal", "normal", "en", QStringLiteral("Normal"), QStringLiteral("Pressure normal")},
        {"Normal", "normal", "ar", QStringLiteral("طبيعية"), QStringLiteral("الضغط طبيعي")},
        {"Service Recommended", "warning", "ar", QStringLiteral("يُنصح بالصيانة"), QStringLiteral("الضغط مرتفع")},
        {"Good", "critical", "ar", QStringLiteral("جيدة"), QStringLiteral("الضغط حرج")},
        {"Overheat", "severe", "ar", QStringLiteral("Overheat"), QStringLiteral("الضغط severe")},
        {"Overheat", "severe", "en", QStringLiteral("Overheat"), QStringLiteral("Pressure severe")},
    };
    open(QStringLiteral("year"));
    // One copy of the document is edited for each case and sent again as a battery-data event.
    nlohmann::json doc = fixture(QStringLiteral("year"));
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.condition) + " / " + c.pressure + " / " + c.language);
        // The language is set before the document is sent, so the redraw uses it.
        js(QStringLiteral("appSetLanguage('%1')").arg(QLatin1String(c.language)));
        doc["current"]["condition"] = c.condition;
        js(QString::fromUtf8(eventScript("battery-data", QByteArray::fromStdString(doc.dump()))));
        select(QStringLiteral("now"));
        // Finds the condition value through the case language's 'now.condition' label.
        EXPECT_EQ(js(QStringLiteral("Array.from(document.querySelectorAll('#sec-now dt'))"
                                    ".find(n => n.textContent === DashboardTexts[%1]['now.condition'])"
                                    ".nextElementSibling.textContent")
                         .arg(quoted(c.language)))
                      .toString(),
                  c.shownCondition);
        select(QStringLiteral("health"));
        // The first stat detail in the health section is expected to carry the same condition
        // text.
        EXPECT_EQ(js(QStringLiteral("document.querySelector('#sec-health .stat .detail').textContent")).toString(),
                  c.shownCondition);
        select(QStringLiteral("performance"));
        js(QStringLiteral("appLive({ts: 1797339960, charge: 45, plugged: false, charging: false, full: false,"
                          " machine: {ts: 1797339960, apps: [], memory: {total_mb: 16384, used_mb: 11200,"
                          " app_mb: 7000, wired_mb: 2000, compressed_mb: 900, cached_mb: 3000, swap_mb: 512,"
                          " pressure: %1}}})")
               .arg(quoted(c.pressure)));
        const QString performance = sectionText(QStringLiteral("performance"));
        EXPECT_TRUE(performance.contains(c.shownPressure)) << performance.toStdString();
    }
    expectNoProblems();
}

// Every text the script names exists, and in both languages.
TEST_F(DashboardPage, EveryTextItNamesIsInBothLanguages)
{
    open(QStringLiteral("year"));
    // The English and Arabic key sets must match in both directions. Each list of keys missing
    // from the other set must be empty.
    EXPECT_EQ(js(QStringLiteral("JSON.stringify(Object.keys(DashboardTexts.en).filter(k => !(k in DashboardTexts.ar)))")).toString(),
              QStringLiteral("[]"));
    EXPECT_EQ(js(QStringLiteral("JSON.stringify(Object.keys(DashboardTexts.ar).filter(k => !(k in DashboardTexts.en)))")).toString(),
              QStringLiteral("[]"));
    QStringList named;
    // The script and the template are joined so that one scan finds keys from both.
    const QString script = QString::fromUtf8(readAll(dashboardFolder() + QStringLiteral("/dashboard.js")))
        + QString::fromUtf8(readAll(dashboardFolder() + QStringLiteral("/dashboard-template.html")));
    // Finds keys in three forms: `t("key")` followed by a comma or a closing parenthesis,
    // `data-t="key"` or `data-t-label="key"`, and a `["name", "#i-icon", "key"]` triple. Keys are
    // word characters and dots.
    static const QRegularExpression literal(QStringLiteral(R"re(\bt\("([\w.]+)"\s*[,)]|data-t(?:-label)?="([\w.]+)"|\["\w+", "#i-\w+", "([\w.]+)"\])re"));
    for (auto match = literal.globalMatch(script); match.hasNext();) {
        const auto found = match.next();
        // One group captures per match, so the empty ones are skipped. Repeated keys are kept,
        // which does no harm.
        for (int group = 1; group <= 3; ++group)
            if (!found.captured(group).isEmpty())
                named << found.captured(group);
    }
    // The count guards the scan itself: if the pattern stopped matching, the missing list below
    // would be empty and pass.
    EXPECT_GT(named.size(), 300);
    // The found keys are passed in as a JSON array literal, and the page returns those with no
    // English text.
    const QString missing = js(QStringLiteral("JSON.stringify(%1.filter(k => !(k in DashboardTexts.en)))")
                                   .arg(QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(named)).toJson(QJsonDocument::Compact))))
                                .toString();
    EXPECT_EQ(missing, QStringLiteral("[]"));
    expectNoProblems();
}

// Outside the application the page offers nothing it cannot do.
TEST_F(DashboardPage, WithoutTheApplicationItsControlsStayAway)
{
    open(QStringLiteral("year"));
    // Without a bridge, the settings action and the settings panel stay hidden.
    EXPECT_TRUE(js(QStringLiteral("document.getElementById('act-settings').hidden")).toBool());
    EXPECT_TRUE(js(QStringLiteral("document.getElementById('settings').hidden")).toBool());
    for (const QString& section : sections)
        select(section);
    // No chart tools, system links or openable app names are drawn.
    EXPECT_EQ(count(QStringLiteral(".chart-tools")), 0);
    EXPECT_EQ(count(QStringLiteral(".system-link")), 0);
    EXPECT_EQ(count(QStringLiteral(".app-name.openable")), 0);
    // Opening a detail row and waiting 300 ms must still produce no facts, because nothing can
    // answer the request.
    js(QStringLiteral("document.querySelector('#sec-today details.app-detail').open = true"));
    waitFor(*page, QStringLiteral("false"), 300);
    EXPECT_EQ(count(QStringLiteral(".app-facts")), 0);
    expectNoProblems();
}

// Pictures of every section for a reviewer: English and Arabic, light and
// dark, at a roomy size and at the window's smallest.
TEST_F(DashboardPage, Screenshots)
{
    open(QStringLiteral("year"), QStringLiteral("Studio MacBook"), true);
    // Fills the update notes, live machine figures and system figures, so that every section's
    // picture shows data.
    js(QStringLiteral("appUpdate({build: '214', notes: {en: ['Faster history.', 'Arabic charts.'],"
                      " ar: ['سجل أسرع.', 'رسوم بيانية بالعربية.']}})"));
    js(QStringLiteral("appLive({ts: 1797339960, charge: 45, plugged: false, charging: false, full: false,"
                      " system_mw: 14200, machine: {ts: 1797339960, apps: [{app: 'Safari', mb: 2100},"
                      " {app: 'Xcode', mb: 1800}], memory: {total_mb: 16384, used_mb: 11200, app_mb: 7000,"
                      " wired_mb: 2000, compressed_mb: 900, cached_mb: 3000, swap_mb: 512, pressure: 'normal'},"
                      " storage: {total_mb: 494384, free_mb: 201000}, apps_open: 12, dock_apps: ['Safari'],"
                      " front: 'Safari'}})"));
    js(QStringLiteral("appSystem({cpu: {usage: 23.5, user: 15, system: 8.5, cores: [20, 30], groups: [],"
                      " load: [1.2, 1.4, 1.5]}, gpu: 7, thermal: {battery: 31, ssd: 38, chip_hottest: 58},"
                      " fans: [{rpm: 1800, min: 1200, max: 5000}], transfer: {disk_read: 2097152,"
                      " disk_write: 1048576, network_in: 524288, network_out: 65536}, uptime: 200000,"
                      " processes: 512})"));
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots/dashboard");
    QDir().mkpath(folder);
    // Two languages by two themes by seven sections gives 28 section pictures. Each language and
    // theme pair adds three more: the smallest now view, settings, and smallest settings.
    for (const QString& language : {QStringLiteral("en"), QStringLiteral("ar")}) {
        js(QStringLiteral("appSetLanguage('%1')").arg(language));
        for (const QString& theme : {QStringLiteral("light"), QStringLiteral("dark")}) {
            js(QStringLiteral("document.documentElement.dataset.theme = '%1'").arg(theme));
            for (const QString& section : sections) {
                // Width and height are reset before each section, so the scroll height measured
                // next is not inflated by the previous section's resize.
                view->resize(980, 760);
                select(section);
                // History is pictured with its first day open, and today with its first app row
                // open.
                if (section == QStringLiteral("history"))
                    js(QStringLiteral("document.querySelector('#sec-history table.rows tbody tr button.link').click()"));
                if (section == QStringLiteral("today"))
                    js(QStringLiteral("document.querySelector('#sec-today details.app-detail').open = true"));
                waitFor(*page, QStringLiteral("false"), 300);
                // The page height is clamped to 400 to 4000, so 5200 becomes 4000 and 350 becomes
                // 400.
                const int height = std::clamp(js(QStringLiteral("document.documentElement.scrollHeight")).toInt(), 400, 4000);
                view->resize(980, height);
                // Gives the page 400 ms to lay itself out at the new height before the grab.
                waitFor(*page, QStringLiteral("false"), 400);
                const QImage picture = view->grab().toImage();
                EXPECT_FALSE(picture.isNull());
                // Files are named section-language-theme, for example `now-ar-dark.png`.
                picture.save(QStringLiteral("%1/%2-%3-%4.png").arg(folder, section, language, theme));
            }
            // The smallest window size the picture set covers.
            view->resize(560, 480);
            select(QStringLiteral("now"));
            waitFor(*page, QStringLiteral("false"), 500);
            view->grab().toImage().save(QStringLiteral("%1/smallest-now-%2-%3.png").arg(folder, language, theme));

            // The settings panel open over the first section.
            view->resize(980, 760);
            // Opens settings and waits until a charger field with the id `set-charger-1` has been
            // drawn.
            js(QStringLiteral("document.getElementById('act-settings').click()"));
            EXPECT_TRUE(waitFor(*page, QStringLiteral("document.getElementById('set-charger-1')")));
            waitFor(*page, QStringLiteral("false"), 400);
            view->grab().toImage().save(QStringLiteral("%1/settings-%2-%3.png").arg(folder, language, theme));
            view->resize(560, 760);
            waitFor(*page, QStringLiteral("false"), 400);
            view->grab().toImage().save(QStringLiteral("%1/smallest-settings-%2-%3.png").arg(folder, language, theme));
            // Closes settings so the next theme or language starts with the panel shut.
            js(QStringLiteral("document.getElementById('settings-close').click()"));
        }
    }
    expectNoProblems();
}

} // namespace
} // namespace QUILLMERE_UNIT_ID
} // namespace
