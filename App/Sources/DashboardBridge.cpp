/*
 * Connects the dashboard page to the app. The scripts installed on the page give it
 * window.webkit.messageHandlers.app.postMessage, which goes over a web channel to the endpoint
 * object. The bridge checks each request's origin and shape, dispatches it by type, and answers it
 * exactly once with either a value or an error. The handlers reach the model, the controller, the
 * background items worker, the settings panels, the file, print and share sheets, and the system
 * stats feed. pageLoaded and pageEnded track whether the page is ready, and stop ends the stats
 * feed and runs on destruction.
 */
#include "DashboardBridge.h"

#include "AppModel.h"
#include "DashboardController.h"
#include "PageArguments.h"
#include "PageSettings.h"
#include "ShareImage.h"

#include "Platform/SettingsPanels/DesktopSettingsPanels.h"
#include "Platform/SystemRoot/SystemRoot.h"
#include "QuillmereCore/Logger.h"
#include "QuillmereCore/Signal.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QPointer>
#include <QSaveFile>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>

#include <utility>

namespace quillmere {

namespace {

const QLoggingCategory& bridgeLog()
{
    return Logger::quillmere(LogCategory::dashboard);
}

DashboardBridge::Reply bridgeValue(QJsonValue value)
{
    return {std::move(value), std::nullopt};
}

DashboardBridge::Reply bridgeError(const QString& text)
{
    return {QJsonValue(), text};
}

// The file name the page proposes, kept to one name: a folder in it would
// open the dialog somewhere else than the user expects.
QString proposedTextName(const QString& name)
{
    QString plain = name;
    // "../a/b.csv" becomes "..-a-b.csv", which starts with a dot and so falls back to the default
    // name below.
    for (const QChar separator : {QChar(u'/'), QChar(u'\\'), QChar(0)})
        plain.replace(separator, QLatin1Char('-'));
    plain = plain.trimmed();
    if (plain.isEmpty() || plain.startsWith(QLatin1Char('.')))
        return QStringLiteral("battery-report.csv");
    return plain;
}

// The main frame's postMessage: each request goes over the web channel with
// an id of its own and waits for the reply of that id. The ids of each
// document begin with a word of their own: a reply still on its way to a
// document since replaced finds nothing to settle in the new one. Requests
// made before the channel is up wait for it. The channel's own script stays
// inside, so the page gains no names but window.webkit.
const char* const mainFrameShim = R"(
var transport = window.qt && window.qt.webChannelTransport;
var pending = new Map();
var waiting = [];
var endpoint = null;
var documentWord = Date.now().toString(36) + "-" + Math.random().toString(36).slice(2);
var lastId = 0;
function answer(id, reply) {
  var request = pending.get(id);
  if (!request) return;
  pending.delete(id);
  if (reply && typeof reply.error === "string") request.reject(new Error(reply.error));
  else request.resolve(reply ? reply.value : undefined);
}
if (transport) {
  new QWebChannel(transport, function (channel) {
    endpoint = channel.objects.app;
    endpoint.replied.connect(answer);
    for (var i = 0; i < waiting.length; i += 1) endpoint.post(waiting[i][0], waiting[i][1]);
    waiting = [];
  });
}
var app = Object.freeze({
  postMessage: function (body) {
    return new Promise(function (resolve, reject) {
      if (!transport) {
        reject(new Error("Not allowed"));
        return;
      }
      lastId += 1;
      var id = documentWord + "-" + lastId;
      pending.set(id, { resolve: resolve, reject: reject });
      try {
        if (endpoint) endpoint.post(id, body);
        else waiting.push([id, JSON.parse(JSON.stringify(body === undefined ? null : body))]);
      } catch (error) {
        // A body that cannot be sent as JSON (a cycle, a BigInt) goes nowhere.
        pending.delete(id);
        reject(error);
      }
    });
  }
});
window.webkit = Object.freeze({ messageHandlers: Object.freeze({ app: app }) });
)";

// A sub-frame never reaches the channel: its requests are refused where they are made.
const char* const subFrameShim = R"((function () {
"use strict";
if (window === window.top) return;
var app = Object.freeze({
  postMessage: function () { return Promise.reject(new Error("Not allowed")); }
});
window.webkit = Object.freeze({ messageHandlers: Object.freeze({ app: app }) });
})();
)";

// Read from the resource that Qt WebChannel ships; if that cannot be opened, it logs and gives an
// empty text.
QString webChannelLibrary()
{
    QFile library(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
    if (!library.open(QIODevice::ReadOnly)) {
        qCCritical(bridgeLog(), "The web channel's script is missing");
        return {};
    }
    return QString::fromUtf8(library.readAll());
}

// The page's answer function reads "error" as a rejection and "value" as the result.
QJsonObject channelAnswer(const DashboardBridge::Reply& reply)
{
    if (reply.error)
        return {{QStringLiteral("error"), *reply.error}};
    return {{QStringLiteral("value"), reply.value}};
}

} // namespace

void DashboardChannelEndpoint::post(const QString& id, const QJsonValue& body)
{
    // The request leaves the channel object as a signal, and the bridge's connection handles it.
    emit requested(id, body);
}

// Notifications are passed in, the settings panels come from the desktop session, and each stats
// sample reads from the given system root, which the factory holds as a copy.
DashboardBridge::Surroundings DashboardBridge::forApplication(std::shared_ptr<NotificationCenter> notifications,
                                                              const SystemRoot& root)
{
    Surroundings surroundings;
    surroundings.notifications = std::move(notifications);
    surroundings.settingsPanels = std::make_shared<DesktopSettingsPanels>(DesktopSettingsPanels::forSession());
    surroundings.makeStatsSample = [root] { return SystemStatsFeed::readerSample(root); };
    return surroundings;
}

DashboardBridge::DashboardBridge(DashboardController& controller, Surroundings surroundings, QObject* parent)
    : QObject(parent)
    , m_controller(controller)
    , m_surroundings(std::move(surroundings))
{
    // The page finds this object as channel.objects.app.
    m_channel.registerObject(QStringLiteral("app"), &m_endpoint);
    connect(&m_endpoint, &DashboardChannelEndpoint::requested, this,
            [this](const QString& id, const QJsonValue& body) {
                // The reply may come long after the request, once the endpoint is gone, and the
                // guarded pointer then drops it.
                QPointer<DashboardChannelEndpoint> endpoint(&m_endpoint);
                handle(body, [endpoint, id](const Reply& reply) {
                    if (endpoint)
                        emit endpoint->replied(id, channelAnswer(reply));
                });
            });
}

DashboardBridge::~DashboardBridge()
{
    stop();
}

QString DashboardBridge::mainFrameScript()
{
    // Wrapped in a function that returns at once in a sub-frame; it keeps the library's and the
    // shim's names local, so the page sees only window.webkit.
    return QStringLiteral("(function () {\n\"use strict\";\nif (window !== window.top) return;\n")
        + webChannelLibrary() + QString::fromUtf8(mainFrameShim) + QStringLiteral("})();\n");
}

QString DashboardBridge::subFrameScript()
{
    return QString::fromUtf8(subFrameShim);
}

void DashboardBridge::installOn(QWebEnginePage& page)
{
    // The channel lives in the main world, where the page's own scripts can call the shim.
    page.setWebChannel(&m_channel, QWebEngineScript::MainWorld);

    QWebEngineScript mainFrame;
    mainFrame.setName(QStringLiteral("app.quillmere.bridge"));
    // Run at document creation, before the page's own scripts, so window.webkit already exists
    // when they start.
    mainFrame.setInjectionPoint(QWebEngineScript::DocumentCreation);
    mainFrame.setWorldId(QWebEngineScript::MainWorld);
    mainFrame.setRunsOnSubFrames(false);
    mainFrame.setSourceCode(mainFrameScript());
    page.scripts().insert(mainFrame);

    QWebEngineScript subFrames;
    subFrames.setName(QStringLiteral("app.quillmere.bridge-refused"));
    subFrames.setInjectionPoint(QWebEngineScript::DocumentCreation);
    subFrames.setWorldId(QWebEngineScript::MainWorld);
    // This script also runs in the main frame, where it returns at once because window equals
    // window.top there.
    subFrames.setRunsOnSubFrames(true);
    subFrames.setSourceCode(subFrameScript());
    page.scripts().insert(subFrames);
}

void DashboardBridge::setSheets(std::weak_ptr<DashboardSheets> sheets)
{
    m_sheets = std::move(sheets);
}

void DashboardBridge::handle(const QJsonValue& body, ReplyFunction reply)
{
    const std::shared_ptr<DashboardPage> page = m_controller.page();
    // With no page the origin is an empty URL, which the scheme check then refuses.
    handle(body, page ? page->url() : QUrl(), std::move(reply));
}

void DashboardBridge::handle(const QJsonValue& body, const QUrl& origin, ReplyFunction reply)
{
    // Whatever path a request takes, the page hears back once.
    auto answered = std::make_shared<bool>(false);
    // The flag is shared by every copy of once, so a second answer by any path is logged and
    // dropped.
    ReplyFunction once = [answered, reply = std::move(reply)](const Reply& answer) {
        if (*answered) {
            qCWarning(bridgeLog(), "A bridge request was answered twice; the second answer is dropped");
            return;
        }
        *answered = true;
        reply(answer);
    };

    // The channel cannot say who calls: only the document our own scheme
    // serves may ask anything.
    if (origin.scheme() != QLatin1String(pageScheme)) {
        qCCritical(bridgeLog(), "Refused a bridge request from %s", qUtf8Printable(origin.scheme()));
        once(bridgeError(QString::fromLatin1(notAllowed)));
        return;
    }
    // toObject of a non-object gives an empty object, so type is undefined there, and the next
    // check refuses both cases.
    const QJsonValue type = body.toObject().value(QStringLiteral("type"));
    if (!body.isObject() || !type.isString()) {
        once(bridgeError(QString::fromLatin1(malformedRequest)));
        return;
    }
    dispatch(type.toString(), body.toObject(), once);
}

void DashboardBridge::dispatch(const QString& type, const Body& body, const ReplyFunction& reply)
{
    using namespace PageArguments;
    AppModel& model = m_controller.model();
    const auto member = [&body](const char* key) { return body.value(QLatin1String(key)); };

    // Most types reply at once; quitApp, the background items, saveFile, print and shareImage
    // reply later from their callbacks.
    if (type == QLatin1String("getSettings")) {
        reply(bridgeValue(PageSettings::dictionary(model)));
    } else if (type == QLatin1String("setSettings")) {
        const QJsonValue settings = member("settings");
        // Settings that are not an object are ignored; the current settings are answered either
        // way.
        if (settings.isObject())
            PageSettings::apply(settings.toObject(), model);
        reply(bridgeValue(PageSettings::dictionary(model)));
    } else if (type == QLatin1String("appInfo")) {
        // A missing or non-text name is asked about as the empty name.
        const QString name = text(member("name")).value_or(QString());
        reply(bridgeValue(QJsonObject::fromVariantMap(m_controller.appIcons().info(name))));
    } else if (type == QLatin1String("runningApp")) {
        const std::optional<QString> path = appPath(text(member("name")).value_or(QString()));
        reply(bridgeValue(QJsonObject {
            {QStringLiteral("running"), !m_surroundings.runningApps.running(path).empty()},
            {QStringLiteral("quittable"), !m_surroundings.runningApps.find(path).empty()},
        }));
    } else if (type == QLatin1String("quitApp")) {
        const std::optional<QString> path = appPath(text(member("name")).value_or(QString()));
        m_surroundings.runningApps.quit(path, this, [reply](bool quit) { reply(bridgeValue(quit)); });
    } else if (type == QLatin1String("tabChanged")) {
        m_controller.pageSelected(text(member("tab")).value_or(QString()));
        reply(bridgeValue(true));
    } else if (type == QLatin1String("systemStats")) {
        // Only an explicit true starts the feed; false, a missing value or a non-Boolean stops it.
        if (boolean(member("on")) == true) {
            startSystemStats();
            m_controller.countPage(QStringLiteral("inside"));
            reply(bridgeValue(true));
        } else {
            stopSystemStats();
            reply(bridgeValue(false));
        }
    } else if (type == QLatin1String("installUpdate")) {
        model.installUpdate();
        reply(bridgeValue(true));
    } else if (type == QLatin1String("dismissUpdate")) {
        // Remembers the build of the offered update, if any; with none offered, the request still
        // answers true.
        if (const std::optional<AvailableUpdate>& update = model.availableUpdate())
            model.dismissedUpdates.insert(update->build);
        reply(bridgeValue(true));
    } else if (type == QLatin1String("refresh")) {
        if (m_surroundings.notifications)
            post(Signal::refresh, *m_surroundings.notifications);
        reply(bridgeValue(true));
    } else if (type == QLatin1String("openBatterySettings")) {
        reply(bridgeValue(openPanel(SettingsPanel::power)));
    } else if (type == QLatin1String("openSettingsPane")) {
        const QString pane = text(member("pane")).value_or(QString());
        // Only "bluetooth" and "storage" are recognized; any other pane, or none, opens the power
        // panel.
        const SettingsPanel panel = pane == QLatin1String("bluetooth") ? SettingsPanel::bluetooth
            : pane == QLatin1String("storage")                       ? SettingsPanel::storage
                                                                     : SettingsPanel::power;
        reply(bridgeValue(openPanel(panel)));
    } else if (type == QLatin1String("backgroundItems") || type == QLatin1String("setBackgroundItem")) {
        backgroundReply(type == QLatin1String("setBackgroundItem"), body, reply);
    } else if (type == QLatin1String("openLoginItems")) {
        reply(bridgeValue(openPanel(SettingsPanel::startupApplications)));
    } else if (type == QLatin1String("saveFile")) {
        // A missing name falls back to the default file name, and missing text saves an empty
        // file.
        saveFile(text(member("name")).value_or(QStringLiteral("battery-report.csv")),
                 text(member("text")).value_or(QString()), reply);
    } else if (type == QLatin1String("print")) {
        print(reply);
    } else if (type == QLatin1String("shareImage")) {
        shareImage(body, reply);
    } else {
        reply(bridgeError(QString::fromLatin1(unknownRequest)));
    }
}

std::optional<QString> DashboardBridge::appPath(const QString& name)
{
    AppIcons& icons = m_controller.appIcons();
    // A path remembered by the icons comes first, else an installed app of that name; both may be
    // absent.
    if (std::optional<QString> remembered = icons.rememberedPath(name))
        return remembered;
    return icons.installedApp(name);
}

bool DashboardBridge::startSystemStats()
{
    // Gives false when a feed already runs or no sample maker is set, so at most one feed runs at
    // a time.
    if (m_systemStats)
        return false;
    if (!m_surroundings.makeStatsSample)
        return false;
    QPointer<DashboardBridge> self(this);
    m_systemStats = std::make_unique<SystemStatsFeed>(
        m_surroundings.makeStatsSample(),
        [self] {
            // Samples are wanted only while the page is ready and its window visible; a destroyed
            // bridge wants none.
            if (!self || !self->m_controller.pageReady())
                return false;
            const std::shared_ptr<DashboardPage> page = self->m_controller.page();
            return page && page->isWindowVisible();
        },
        [self](const QString& json) {
            // The JSON goes to window.appSystem, and only if the page defines it.
            if (self)
                self->m_controller.run(QStringLiteral("window.appSystem && window.appSystem(") + json
                                       + QLatin1Char(')'));
        },
        m_surroundings.statsInterval);
    return true;
}

void DashboardBridge::stopSystemStats()
{
    if (!m_systemStats)
        return;
    m_systemStats->stop();
    m_systemStats.reset();
}

void DashboardBridge::backgroundReply(bool set, const Body& body, const ReplyFunction& reply)
{
    using namespace PageArguments;
    // The worker's bytes are parsed back into JSON, and only an object reaches the page as a
    // value; anything else becomes an error text, "unknown" when none is at hand.
    auto answer = [reply](const BackgroundItemsWorker::Answer& outcome) {
        QString failure = outcome.error;
        if (outcome.document) {
            QJsonParseError parsed;
            const QJsonDocument document = QJsonDocument::fromJson(*outcome.document, &parsed);
            if (parsed.error == QJsonParseError::NoError && document.isObject()) {
                reply(bridgeValue(document.object()));
                return;
            }
            failure = parsed.error != QJsonParseError::NoError ? parsed.errorString()
                                                               : QStringLiteral("the listing is no JSON object");
        }
        if (failure.isEmpty())
            failure = QStringLiteral("unknown");
        qCCritical(bridgeLog(), "Background items: %s", qUtf8Printable(failure));
        reply(bridgeError(failure));
    };
    BackgroundItemsWorker& worker = m_controller.background();
    if (set) {
        // A missing "on" switches the item on, and a missing id is sent as the empty text.
        worker.set(text(body.value(QStringLiteral("id"))).value_or(QString()),
                   boolean(body.value(QStringLiteral("on"))).value_or(true), this, answer);
    } else {
        // A missing "full" or "refresh" counts as false, giving a quick listing.
        worker.list(boolean(body.value(QStringLiteral("full"))).value_or(false),
                    boolean(body.value(QStringLiteral("refresh"))).value_or(false), this, answer);
    }
}

void DashboardBridge::saveFile(const QString& name, const QString& text, const ReplyFunction& reply)
{
    const std::shared_ptr<DashboardSheets> sheets = m_sheets.lock();
    // Without a live sheet owner shown in a window, no dialog opens and the page hears false.
    if (!sheets || !sheets->inWindow()) {
        reply(bridgeValue(false));
        return;
    }
    sheets->chooseTextLocation(proposedTextName(name), [reply, text](std::optional<QString> location) {
        // A cancelled or empty choice answers false, not an error.
        if (!location || location->isEmpty()) {
            reply(bridgeValue(false));
            return;
        }
        const QByteArray bytes = text.toUtf8();
        // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
        // write leaves any existing file as it was.
        QSaveFile file(*location);
        // A short write counts as a failure, like a failed open or commit, and the page gets the
        // file's error text.
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
            reply(bridgeError(file.errorString()));
            return;
        }
        reply(bridgeValue(true));
    });
}

void DashboardBridge::print(const ReplyFunction& reply)
{
    const std::shared_ptr<DashboardSheets> sheets = m_sheets.lock();
    // One print sheet at a time: a second request while it is open is
    // answered at once, so that both requests hear back.
    if (!sheets || !sheets->inWindow() || m_printing) {
        reply(bridgeValue(false));
        return;
    }
    // Cleared again in the sheet's callback; the guarded pointer skips that if the bridge is gone,
    // and the page still hears back.
    m_printing = true;
    QPointer<DashboardBridge> self(this);
    sheets->printPage([self, reply](bool printed) {
        if (self)
            self->m_printing = false;
        reply(bridgeValue(printed));
    });
}

void DashboardBridge::shareImage(const Body& body, const ReplyFunction& reply)
{
    const std::shared_ptr<DashboardSheets> sheets = m_sheets.lock();
    // Without sheets, ShareImage gets a null surface; a reply with neither an error nor a value
    // answers false.
    ShareImage::handle(body.toVariantMap(), sheets ? sheets->shareSurface() : nullptr, m_surroundings.shareFolder,
                       [reply](const ShareImage::Reply& shared) {
                           if (shared.error)
                               reply(bridgeError(*shared.error));
                           else
                               reply(bridgeValue(shared.value.value_or(false)));
                       });
    // Counted as soon as the request is passed on, whatever its outcome.
    m_controller.countPage(QStringLiteral("share"));
}

bool DashboardBridge::openPanel(SettingsPanel panel)
{
    // False when no panel service is set or the panel did not open; that case is logged as
    // information only.
    if (m_surroundings.settingsPanels && m_surroundings.settingsPanels->open(panel))
        return true;
    qCInfo(bridgeLog(), "No desktop settings panel opened for %s", qUtf8Printable(rawWord(panel)));
    return false;
}

void DashboardBridge::pageLoaded()
{
    // The page is marked ready first, which the stats feed's check relies on, before the section
    // is counted and the page is told which tab to select.
    m_controller.setPageReady(true);
    const QString section = DashboardSections::rawWord(m_controller.section());
    m_controller.countPage(section);
    m_controller.offerUpdate();
    m_controller.model().checkForUpdateQuietly();
    m_controller.languageChanged();
    // The section's word goes inside single quotes as the argument of window.appSelectTab, called
    // only if the page defines it.
    m_controller.run(QStringLiteral("window.appSelectTab && window.appSelectTab('") + section + QStringLiteral("')"));
}

void DashboardBridge::pageEnded()
{
    // Once not ready, the stats feed stops sending until the next load marks the page ready.
    m_controller.setPageReady(false);
}

void DashboardBridge::stop()
{
    // Stopping the feed is all stop does; the destructor runs it as well.
    stopSystemStats();
}

} // namespace quillmere
