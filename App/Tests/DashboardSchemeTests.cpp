/*
 * Tests for serving the dashboard over the quillmere scheme, from the lookup of built pages and
 * asset files, through the choice of an answer for a URL and its initiator, down to a real web
 * engine loading pages through an installed handler. FakeContent holds the asset folder, the built
 * pages and the icon source that each DashboardSchemeHandler::answer call reads. RecordingIcons
 * writes into each picture's body which method was asked and with what, so the body alone shows
 * which query key the handler used. The engine test installs a WatchedHandler on an off-the-record
 * profile and loads one page of our origin and one of another. Each request is recorded before it
 * is answered, so the test can check which requests reached the handler and which the handler
 * refused.
 */
#include "DashboardSchemeHandler.h"
#include "SystemTileIcons.h"

#include "TestSupport/TestSupport.h"

#include <QImage>
#include <QTemporaryDir>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineUrlRequestJob>

#include <gtest/gtest.h>

using namespace quillmere;

namespace {
namespace QUILLMERE_UNIT_ID {

namespace {

// Pictures that say what they were asked for.
class RecordingIcons final : public AppIconSource {
public:
    // The prefix shows which method the handler chose, so a body such as
    // "path:/Applications/X.app" proves the path key won over the name key.
    QByteArray iconForPath(const QString& path) override { return "path:" + path.toUtf8(); }
    QByteArray iconForName(const QString& name) override { return "name:" + name.toUtf8(); }
};

// The controller's side as a test sets it.
class FakeContent final : public DashboardSchemeSource {
public:
    std::optional<QString> assets() const override { return folder; }
    std::shared_ptr<const DashboardPages> pages() const override { return current; }
    AppIconSource& icons() override { return pictures; }

    // Left empty, assets() returns nullopt; together with a null current this is the state before
    // any build, as the test of that state uses.
    std::optional<QString> folder;
    // Stays null until a test assigns built pages; the handler must then treat every page path as
    // missing.
    std::shared_ptr<const DashboardPages> current;
    RecordingIcons pictures;
};

// One day file, 2024-05-01, so the tests can ask for a date that exists and for dates that do not.
std::shared_ptr<const DashboardPages> builtPages()
{
    auto pages = std::make_shared<DashboardPages>();
    pages->html = "<html>page</html>";
    pages->dataScript = "data();\n";
    pages->days = {{QStringLiteral("2024-05-01"), "day();\n"}};
    return pages;
}

using Failure = DashboardAnswer::Failure;

// A folder of the page's files in root, holding each file by its relative name.
QString assetFolder(const QTemporaryDir& root, std::initializer_list<std::pair<const char*, QByteArray>> files)
{
    // The folder on disk is named with a capital D while URLs use "dashboard/", so a URL asking
    // for "Dashboard/app.js" tests that the URL prefix is matched exactly and not taken from the
    // folder name.
    const QString folder = root.filePath(QStringLiteral("Dashboard"));
    // A name with a slash, such as "sub/app.js", puts a file one level deeper so tests can check
    // that nested files are refused.
    for (const auto& [name, bytes] : files)
        test::writeFile(folder + QLatin1Char('/') + QLatin1String(name), bytes);
    return folder;
}

} // namespace

// Only the three built names answer: a doubled slash before the date still finds the day file,
// while a leading slash, an extra segment before or after, another extension, an empty date or the
// template's name all give no body.
TEST(DashboardPages, FileAnswersBuiltPathsOnly)
{
    const std::shared_ptr<const DashboardPages> pages = builtPages();
    struct Case {
        const char* path;
        std::optional<QByteArray> body;
    };
    const Case cases[] = {
        {"battery-dashboard.html", QByteArray("<html>page</html>")},
        {"battery-data.js", QByteArray("data();\n")},
        {"daily-history/2024-05-01.js", QByteArray("day();\n")},
        {"daily-history//2024-05-01.js", QByteArray("day();\n")},
        {"daily-history/2024-05-02.js", std::nullopt},
        {"daily-history/2024-05-01.json", std::nullopt},
        {"daily-history/2024-05-01.js/x", std::nullopt},
        {"x/daily-history/2024-05-01.js", std::nullopt},
        {"daily-history/.js", std::nullopt},
        {"/battery-data.js", std::nullopt},
        {"dashboard-template.html", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // Comparing optionals tells "not served" (nullopt) apart from a served but empty body.
        EXPECT_EQ(pages->file(QString::fromUtf8(c.path)), c.body);
    }
}

// asset takes the URL path with its "dashboard/" prefix and the folder; only a plain file directly
// in the folder, not hidden and not the template, may come back.
TEST(DashboardPages, AssetServesOnlyFlatFilesOfTheFolder)
{
    QTemporaryDir root;
    const QString folder = assetFolder(root, {{"app.js", "app();"},
                                              {"dashboard-template.html", "__DATA_JSON__"},
                                              {".hidden", "hidden"},
                                              {"sub/app.js", "deeper();"}});
    // The secret lies beside the folder, not inside it, so reading it would mean leaving the
    // folder.
    test::writeFile(root.filePath(QStringLiteral("secret")), "secret");
    // link.js has a flat, harmless-looking name inside the folder but points outside; the case
    // expects it to be refused all the same.
    ASSERT_TRUE(QFile::link(root.filePath(QStringLiteral("secret")), folder + QStringLiteral("/link.js")));

    struct Case {
        QString path;
        std::optional<QByteArray> body;
    };
    const Case cases[] = {
        {QStringLiteral("dashboard/app.js"), QByteArray("app();")},
        {QStringLiteral("dashboard/"), std::nullopt},
        {QStringLiteral("dashboard/sub/app.js"), std::nullopt},
        {QStringLiteral("dashboard/.hidden"), std::nullopt},
        {QStringLiteral("dashboard/dashboard-template.html"), std::nullopt},
        {QStringLiteral("dashboard/../secret"), std::nullopt},
        {QStringLiteral("dashboard/.."), std::nullopt},
        {QStringLiteral("dashboard/link.js"), std::nullopt},
        {QStringLiteral("dashboard/missing.js"), std::nullopt},
        {QStringLiteral("dashboard/app.js") + QChar(u'\0') + QStringLiteral(".png"), std::nullopt},
        {QStringLiteral("styles/app.css"), std::nullopt},
        {QStringLiteral("Dashboard/app.js"), std::nullopt},
        {QStringLiteral("app.js"), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        EXPECT_EQ(DashboardPages::asset(c.path, folder), c.body);
    }
}

TEST(DashboardScheme, AnswersEachPathFromItsSource)
{
    QTemporaryDir root;
    const QString folder = assetFolder(root, {{"app.js", "app();"},
                                              {"style.css", "p{}"},
                                              {"bolt.fill.svg", "<svg/>"},
                                              {"notes.qqq", "?"},
                                              {"dashboard-template.html", "__DATA_JSON__"}});
    FakeContent content;
    content.folder = folder;
    content.current = builtPages();

    // An empty initiator is how the application's own requests arrive, as the engine test shows
    // for the start page.
    const QUrl app;
    const QUrl ours(QStringLiteral("quillmere://app"));
    struct Case {
        const char* url;
        QUrl initiator;
        Failure failure;
        QByteArray contentType;
        QByteArray body;
    };
    // The host and query are ignored for pages; percent-encoded slashes, dots and NUL bytes do not
    // open other files; for app-icon, a path key with a value, even an empty one, wins, and a bare
    // key falls through to the name, which defaults to empty.
    const Case cases[] = {
        {"quillmere://app/battery-dashboard.html", app, Failure::none, "text/html", "<html>page</html>"},
        {"quillmere://app/battery-dashboard.html", ours, Failure::none, "text/html", "<html>page</html>"},
        {"quillmere://elsewhere/battery-dashboard.html?x=1", ours, Failure::none, "text/html", "<html>page</html>"},
        {"quillmere://app/daily-history/2024-05-01.js", ours, Failure::none, "application/javascript", "day();\n"},
        {"quillmere://app/daily-history/2024-05-09.js", ours, Failure::fileDoesNotExist, {}, {}},
        {"quillmere://app/dashboard/app.js", ours, Failure::none, "application/javascript", "app();"},
        {"quillmere://app/dashboard/style.css", ours, Failure::none, "text/css", "p{}"},
        {"quillmere://app/dashboard/bolt.fill.svg", ours, Failure::none, "image/svg+xml", "<svg/>"},
        {"quillmere://app/dashboard/notes.qqq", ours, Failure::none, "application/octet-stream", "?"},
        {"quillmere://app/dashboard/dashboard-template.html", ours, Failure::fileDoesNotExist, {}, {}},
        {"quillmere://app/dashboard/sub%2Fapp.js", ours, Failure::fileDoesNotExist, {}, {}},
        {"quillmere://app/dashboard/%2E%2E%2Fsecret", ours, Failure::fileDoesNotExist, {}, {}},
        {"quillmere://app/dashboard/app.js%00.png", ours, Failure::fileDoesNotExist, {}, {}},
        {"quillmere://app/styles/app.css", ours, Failure::fileDoesNotExist, {}, {}},
        {"quillmere://app/app-icon?path=/Applications/X.app&name=Y", ours, Failure::none, "image/png",
         "path:/Applications/X.app"},
        {"quillmere://app/app-icon?path&name=Y", ours, Failure::none, "image/png", "name:Y"},
        {"quillmere://app/app-icon?path=&name=Y", ours, Failure::none, "image/png", "path:"},
        {"quillmere://app/app-icon?name=A%20B%26C&path", ours, Failure::none, "image/png", "name:A B&C"},
        {"quillmere://app/app-icon?name", ours, Failure::none, "image/png", "name:"},
        {"quillmere://app/app-icon", ours, Failure::none, "image/png", "name:"},
        {"quillmere://app/app-%69con.js?name=Y", ours, Failure::fileDoesNotExist, {}, {}},
        {"quillmere://app/app-icon/", ours, Failure::fileDoesNotExist, {}, {}},
        {"", ours, Failure::badURL, {}, {}},
        // Pages of any other origin get nothing, not even a picture.
        {"quillmere://app/battery-data.js", QUrl(QStringLiteral("https://example.com")), Failure::denied, {}, {}},
        {"quillmere://app/app-icon?name=Y", QUrl(QStringLiteral("http://localhost:8080")), Failure::denied, {}, {}},
        {"quillmere://app/battery-data.js", QUrl(QStringLiteral("null")), Failure::denied, {}, {}},
        {"quillmere://app/battery-data.js", QUrl(QStringLiteral("file:///tmp/x.html")), Failure::denied, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.url) + " from " + c.initiator.toString().toStdString());
        const DashboardAnswer answer
            = DashboardSchemeHandler::answer(QUrl(QString::fromUtf8(c.url)), c.initiator, content);
        EXPECT_EQ(answer.failure, c.failure);
        EXPECT_EQ(answer.body.toStdString(), c.body.toStdString());
        // Either of the two JavaScript types is accepted, so the test only checks that the type is
        // one of them.
        if (c.contentType == "application/javascript")
            EXPECT_TRUE(answer.contentType == "application/javascript" || answer.contentType == "text/javascript")
                << answer.contentType.toStdString();
        else
            EXPECT_EQ(answer.contentType.toStdString(), c.contentType.toStdString());
        // Every answer is for this request only; a failure carries nothing.
        EXPECT_EQ(answer.cacheControl, c.failure == Failure::none ? QByteArray("no-store") : QByteArray());
    }
}

// Without a folder or built pages, every page and asset path fails as missing, while icons are
// still answered because they come from icons() alone.
TEST(DashboardScheme, BeforeTheFirstBuildOnlyPicturesAreServed)
{
    FakeContent content;
    for (const char* url : {"quillmere://app/battery-dashboard.html", "quillmere://app/battery-data.js",
                            "quillmere://app/daily-history/2024-05-01.js", "quillmere://app/dashboard/app.js"}) {
        SCOPED_TRACE(url);
        EXPECT_EQ(DashboardSchemeHandler::answer(QUrl(QString::fromUtf8(url)), QUrl(), content).failure,
                  Failure::fileDoesNotExist);
    }
    EXPECT_EQ(DashboardSchemeHandler::answer(QUrl(QStringLiteral("quillmere://app/app-icon?name=mds")), QUrl(), content)
                  .body,
              "name:mds");
}

// The type depends only on the text after the last dot of the URL path; a name with no extension,
// only a leading dot, a trailing dot or an unknown extension gets the generic binary type.
TEST(DashboardScheme, MimeTypeComesFromTheExtensionAlone)
{
    struct Case {
        const char* path;
        const char* type;
    };
    const Case cases[] = {
        {"/battery-dashboard.html", "text/html"},
        {"/dashboard/style.css", "text/css"},
        {"/dashboard/moon.fill.svg", "image/svg+xml"},
        {"/dashboard/tile.png", "image/png"},
        {"/dashboard/sample.json", "application/json"},
        {"/dashboard/font.woff2", "font/woff2"},
        {"/dashboard/Makefile", "application/octet-stream"},
        {"/dashboard/.hidden", "application/octet-stream"},
        {"/dashboard/trailing.", "application/octet-stream"},
        {"/dashboard/unknown.qqq", "application/octet-stream"},
        {"/", "application/octet-stream"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(DashboardSchemeHandler::mimeType(QString::fromUtf8(c.path)).toStdString(), c.type);
    }
}

TEST(DashboardScheme, DefaultPictureIsTheGraySystemTile)
{
    SystemTileIcons icons;
    // The same PNG comes back for a known process name and for a path that does not exist.
    const QByteArray png = icons.iconForName(QStringLiteral("kernel_task"));
    EXPECT_EQ(icons.iconForPath(QStringLiteral("/nowhere")), png);
    const QImage picture = QImage::fromData(png, "PNG");
    ASSERT_EQ(picture.size(), QSize(64, 64));
    // Clear outside the tile's 52-pixel square, gray inside it.
    EXPECT_EQ(qAlpha(picture.pixel(2, 32)), 0);
    EXPECT_EQ(qAlpha(picture.pixel(61, 32)), 0);
    const QColor side = picture.pixelColor(9, 32);
    EXPECT_EQ(side.alpha(), 255);
    // A tolerance of 12 on each channel lets the gray vary slightly with rendering.
    EXPECT_NEAR(side.red(), 142, 12);
    EXPECT_NEAR(side.blue(), 147, 12);
    // The gears in white over it.
    EXPECT_EQ(picture.pixelColor(34, 34), QColor(Qt::white));
}

namespace {

// The scheme's handler, noting who asked for what.
class WatchedHandler final : public DashboardSchemeHandler {
public:
    using DashboardSchemeHandler::DashboardSchemeHandler;

    void requestStarted(QWebEngineUrlRequestJob* job) override
    {
        // The request is recorded before the base class answers it, so requests the handler
        // refuses are still listed.
        asked.emplace_back(job->initiator().toString(), job->requestUrl().path());
        DashboardSchemeHandler::requestStarted(job);
    }

    // The origin that asked, and the path.
    std::vector<std::pair<QString, QString>> asked;
};

// The value of a script run in the page, once it has come back.
QVariant evaluate(QWebEnginePage& page, const QString& script)
{
    std::optional<QVariant> result;
    // runJavaScript reports its value asynchronously, so the result is polled for up to 20
    // seconds; on timeout the expectation fails and an invalid QVariant is returned.
    page.runJavaScript(script, [&result](const QVariant& value) { result = value; });
    EXPECT_TRUE(test::waitUntil([&result] { return result.has_value(); }, std::chrono::seconds(20)));
    return result.value_or(QVariant());
}

bool load(QWebEnginePage& page, const std::function<void()>& start)
{
    std::optional<bool> loaded;
    // The connection is made before start() so a load that finishes at once is not missed.
    QObject::connect(&page, &QWebEnginePage::loadFinished, &page, [&loaded](bool ok) { loaded = ok; });
    start();
    const bool finished = test::waitUntil([&loaded] { return loaded.has_value(); }, std::chrono::seconds(60));
    // Disconnecting stops a later load of the same page from writing into this function's local,
    // which no longer exists.
    QObject::disconnect(&page, &QWebEnginePage::loadFinished, &page, nullptr);
    // False both when the load timed out and when the engine reported it as failed.
    return finished && *loaded;
}

// Reads the data script from the page: with a request, then by including it.
const QString readByRequest = QStringLiteral(R"(
    (() => {
        try {
            const request = new XMLHttpRequest();
            request.open('GET', 'quillmere://app/battery-data.js', false);
            request.send();
            return request.status === 200 ? request.responseText : 'status ' + request.status;
        } catch (error) {
            return 'refused';
        }
    })())");
// The script's onload reads window.leaked, which only the data script sets, so "loaded the
// history" proves the fetched script actually ran in the page; 'started' is the value evaluate
// returns.
const QString includeScript = QStringLiteral(R"(
    window.included = 'waiting';
    const script = document.createElement('script');
    script.src = 'quillmere://app/battery-data.js';
    script.onload = () => { window.included = 'loaded ' + window.leaked; };
    script.onerror = () => { window.included = 'refused'; };
    document.body.appendChild(script);
    'started')");

} // namespace

TEST(DashboardSchemeEngine, OnlyPagesOfOurOwnOriginReadTheAnswers)
{
    // The engine reads these once, when it starts.
    if (qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    // Only unset variables are filled in, so values given from outside the test still apply.
    if (qEnvironmentVariableIsEmpty("QTWEBENGINE_CHROMIUM_FLAGS"))
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu");

    // Held in a shared_ptr because the handler is constructed from it and reads it on every
    // request.
    auto content = std::make_shared<FakeContent>();
    // A copy of the built pages keeps the day file while the page and data script are replaced
    // with markers the test can find.
    auto pages = std::make_shared<DashboardPages>(*builtPages());
    pages->html = "<html><body>ours</body></html>";
    pages->dataScript = "window.leaked = 'the history';\n";
    content->current = pages;

    QWebEngineProfile profile; // off the record
    ASSERT_TRUE(profile.isOffTheRecord());
    WatchedHandler handler(content);
    // After installing, the test expects the profile's HTTP cache to be off, so every request
    // reaches the handler.
    handler.installOn(profile);
    EXPECT_EQ(profile.httpCacheType(), QWebEngineProfile::NoCache);

    QWebEnginePage ours(&profile);
    // The start URL, asked with an empty initiator, is the /battery-dashboard.html page, as the
    // checks at the end confirm.
    ASSERT_TRUE(load(ours, [&] { ours.setUrl(DashboardSchemeHandler::start()); }));
    EXPECT_EQ(evaluate(ours, QStringLiteral("document.body.textContent")).toString(), QStringLiteral("ours"));
    // A synchronous request from our own origin gets the data script's text with status 200.
    EXPECT_EQ(evaluate(ours, readByRequest).toString(), QStringLiteral("window.leaked = 'the history';\n"));
    evaluate(ours, includeScript);
    EXPECT_TRUE(test::waitUntil(
        [&] { return evaluate(ours, QStringLiteral("window.included")).toString() != QLatin1String("waiting"); }));
    EXPECT_EQ(evaluate(ours, QStringLiteral("window.included")).toString(), QStringLiteral("loaded the history"));

    QWebEnginePage other(&profile);
    ASSERT_TRUE(load(other, [&] {
        // Another origin on this machine, at a port the engine never
        // connects to: nothing of the page goes out to the network.
        other.setHtml(QStringLiteral("<html><body>other</body></html>"), QUrl(QStringLiteral("https://127.0.0.1:9/")));
    }));
    EXPECT_EQ(evaluate(other, QStringLiteral("location.origin")).toString(), QStringLiteral("https://127.0.0.1:9"));
    // "refused" means the request threw, and the script tag test below shows the handler's refusal
    // is the cause.
    EXPECT_EQ(evaluate(other, readByRequest).toString(), QStringLiteral("refused"));
    evaluate(other, includeScript);
    EXPECT_TRUE(test::waitUntil(
        [&] { return evaluate(other, QStringLiteral("window.included")).toString() != QLatin1String("waiting"); }));
    EXPECT_EQ(evaluate(other, QStringLiteral("window.included")).toString(), QStringLiteral("refused"));
    // The data script never ran in the other page, so its value never reached that origin.
    EXPECT_EQ(evaluate(other, QStringLiteral("typeof window.leaked")).toString(), QStringLiteral("undefined"));

    // The start page was the application's own request, ours came from our
    // origin, and the other page's script tag reached the handler, which refused it.
    using Asked = std::pair<QString, QString>;
    // Looks for an exact pair of initiator and path among the recorded requests.
    const auto asked = [&handler](const Asked& request) {
        return std::find(handler.asked.begin(), handler.asked.end(), request) != handler.asked.end();
    };
    EXPECT_TRUE(asked(Asked {QString(), QStringLiteral("/battery-dashboard.html")}));
    EXPECT_TRUE(asked(Asked {QStringLiteral("quillmere://app"), QStringLiteral("/battery-data.js")}));
    // This entry shows the other origin's request reached the handler and was denied there, not
    // blocked before it by the engine.
    EXPECT_TRUE(asked(Asked {QStringLiteral("https://127.0.0.1:9"), QStringLiteral("/battery-data.js")}));
}
} // namespace QUILLMERE_UNIT_ID
} // namespace
