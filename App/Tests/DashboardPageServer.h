#pragma once

// A stand-in for the application's side of the dashboard page, for the page's
// tests and benchmark: serves the page made from the template with a fixture
// document, the page's own files from the source tree and the fixture's day
// reports over the "quillmere" scheme, on an off-the-record profile, and
// records what the page writes to its console.

#include <QBuffer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QTimer>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlSchemeHandler>

#include <nlohmann/json.hpp>

#include <map>

namespace quillmere::pagetest {

inline QString dashboardFolder()
{
    return QStringLiteral(QUILLMERE_SOURCE_DIR "/App/Dashboard");
}

inline QString fixtureFolder()
{
    return QStringLiteral(QUILLMERE_SOURCE_DIR "/App/Tests/Fixtures/dashboard");
}

inline QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// JSON as the page builder places it into the page: no "<" left to end a block.
inline QByteArray scriptSafe(QByteArray json)
{
    return json.replace("<", "\\u003c");
}

inline QByteArray eventScript(const char* name, const QByteArray& json)
{
    return QByteArray("window.dispatchEvent(new CustomEvent('") + name + "', {detail:" + scriptSafe(json) + "}));\n";
}

// The template with its two placeholders filled the way the page builder fills them.
inline QByteArray filledPage(const QByteArray& dataJson, const QString& macName)
{
    QByteArray page = readAll(dashboardFolder() + QStringLiteral("/dashboard-template.html"));
    page.replace("__DATA_JSON__", scriptSafe(dataJson));
    const std::string name = nlohmann::json(macName.toStdString()).dump();
    page.replace("\"__MAC_NAME__\"", scriptSafe(QByteArray::fromStdString(name)));
    return page;
}

// The engine runs without its sandbox (as root) and without a GPU here; both
// must be said before the engine starts.
inline void prepareEngine()
{
    if (qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    if (qEnvironmentVariableIsEmpty("QTWEBENGINE_CHROMIUM_FLAGS"))
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu");
}

class PageServer : public QWebEngineUrlSchemeHandler {
public:
    using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;

    QByteArray page;
    std::map<QString, QByteArray> days; // day → its script

    // Serves `fixture`.json as the page's document and every report in
    // `fixture`-days as its day.
    void serveFixture(const QString& fixture, const QString& macName = QStringLiteral("Studio MacBook"))
    {
        page = filledPage(readAll(fixtureFolder() + QLatin1Char('/') + fixture + QStringLiteral(".json")), macName);
        days.clear();
        const QDir folder(fixtureFolder() + QLatin1Char('/') + fixture + QStringLiteral("-days"));
        for (const QString& name : folder.entryList({QStringLiteral("*.json")}, QDir::Files))
            days[name.chopped(5)] = eventScript("battery-day", readAll(folder.filePath(name)));
    }

    void requestStarted(QWebEngineUrlRequestJob* job) override
    {
        const QString path = job->requestUrl().path();
        if (path == QStringLiteral("/battery-dashboard.html"))
            return answer(job, "text/html", page);
        if (path == QStringLiteral("/app-icon")) {
            QImage icon(16, 16, QImage::Format_ARGB32);
            icon.fill(QColor(120, 120, 128));
            QBuffer png;
            png.open(QIODevice::WriteOnly);
            icon.save(&png, "PNG");
            return answer(job, "image/png", png.data());
        }
        static const QString assets = QStringLiteral("/dashboard/");
        if (path.startsWith(assets)) {
            const QString name = path.mid(assets.size());
            if (!name.isEmpty() && !name.contains(QLatin1Char('/')) && !name.startsWith(QLatin1Char('.'))
                && name != QStringLiteral("dashboard-template.html")) {
                const QByteArray body = readAll(dashboardFolder() + QLatin1Char('/') + name);
                if (!body.isEmpty())
                    return answer(job, name.endsWith(QStringLiteral(".css")) ? "text/css" : "text/javascript", body);
            }
        }
        static const QString dayPrefix = QStringLiteral("/daily-history/");
        if (path.startsWith(dayPrefix) && path.endsWith(QStringLiteral(".js"))) {
            const auto day = days.find(path.mid(dayPrefix.size()).chopped(3));
            if (day != days.end())
                return answer(job, "text/javascript", day->second);
        }
        job->fail(QWebEngineUrlRequestJob::UrlNotFound);
    }

private:
    static void answer(QWebEngineUrlRequestJob* job, const char* type, const QByteArray& body)
    {
        auto* buffer = new QBuffer(job);
        buffer->setData(body);
        job->reply(type, buffer);
    }
};

// A page that keeps every console message at warning level or above: script
// errors, refused resources and content-security violations all land there.
class RecordingPage : public QWebEnginePage {
public:
    using QWebEnginePage::QWebEnginePage;

    QStringList problems;

protected:
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message, int line,
                                  const QString& source) override
    {
        if (level != InfoMessageLevel)
            problems.append(message + QStringLiteral(" (") + source + QLatin1Char(':') + QString::number(line)
                            + QLatin1Char(')'));
    }
};

// Runs `script` in the page and waits for its value.
inline QVariant evaluate(QWebEnginePage& page, const QString& script, int timeoutMs = 10000)
{
    QVariant result;
    bool done = false;
    QEventLoop loop;
    page.runJavaScript(script, [&](const QVariant& value) {
        result = value;
        done = true;
        loop.quit();
    });
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    if (!done)
        loop.exec();
    return result;
}

// Waits until `condition` (a script expression) holds in the page.
inline bool waitFor(QWebEnginePage& page, const QString& condition, int timeoutMs = 15000)
{
    for (int waited = 0; waited < timeoutMs; waited += 50) {
        if (evaluate(page, QStringLiteral("!!(") + condition + QLatin1Char(')')).toBool())
            return true;
        QEventLoop pause;
        QTimer::singleShot(50, &pause, &QEventLoop::quit);
        pause.exec();
    }
    return false;
}

// Loads the start page and waits until the page's script has drawn it.
inline bool loadDashboard(QWebEnginePage& page)
{
    bool finished = false, ok = false;
    QEventLoop loop;
    QObject::connect(&page, &QWebEnginePage::loadFinished, &loop, [&](bool success) {
        finished = true;
        ok = success;
        loop.quit();
    });
    page.load(QUrl(QStringLiteral("quillmere://app/battery-dashboard.html")));
    QTimer::singleShot(30000, &loop, &QEventLoop::quit);
    if (!finished)
        loop.exec();
    return ok && waitFor(page, QStringLiteral("document.documentElement.classList.contains('ready')"));
}

// A stand-in for the application's "app" message handler: each request is
// kept in window.appRequests and answered from window.appReplies by type
// (refused when there is none, and refused with its text when the reply is
// {"$error": text}).
inline void installBridge(QWebEngineProfile& profile, const QByteArray& repliesJson)
{
    QWebEngineScript script;
    script.setName(QStringLiteral("bridge"));
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(QWebEngineScript::MainWorld);
    script.setSourceCode(QStringLiteral(
        "window.appRequests = []; window.appReplies = %1;"
        "window.webkit = {messageHandlers: {app: {postMessage: function (body) {"
        "  window.appRequests.push(body);"
        "  var reply = window.appReplies[body.type];"
        "  if (reply === undefined) return Promise.reject(new Error('Unknown request'));"
        "  if (reply && typeof reply['$error'] === 'string') return Promise.reject(new Error(reply['$error']));"
        "  return Promise.resolve(reply);"
        "}}}};").arg(QString::fromUtf8(repliesJson)));
    profile.scripts()->insert(script);
}

} // namespace quillmere::pagetest
