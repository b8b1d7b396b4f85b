#pragma once

#include "RunningApps.h"
#include "ShareFolder.h"
#include "ShareSurface.h"
#include "SystemStatsFeed.h"

#include "Platform/SettingsPanels/SettingsPanels.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QObject>
#include <QString>
#include <QWebChannel>

#include <functional>
#include <memory>
#include <optional>

class QWebEnginePage;

namespace quillmere {

class DashboardController;
class NotificationCenter;
class SystemRoot;

// The page's window as some requests need it: a save dialog and printing as
// sheets of that window, and sharing a picture. The web view implements it.
class DashboardSheets {
public:
    virtual ~DashboardSheets() = default;
    // The page's view sits in a window; without one no sheet shows.
    virtual bool inWindow() const = 0;
    // A save dialog for comma-separated text proposing name, as a sheet of the
    // page's window; chosen gets the file, or none when the user cancelled.
    virtual void chooseTextLocation(const QString& name, std::function<void(std::optional<QString>)> chosen) = 0;
    // Prints the page as a sheet of its window; done(true) once printed,
    // done(false) when cancelled or failed.
    virtual void printPage(std::function<void(bool)> done) = 0;
    // What "shareImage" draws on; none without a view.
    virtual ShareSurface* shareSurface() = 0;
};

// The one object the page's script reaches over the web channel, under the
// name "app". The page posts a request with an id of its own; the answer
// comes back as replied with that id and either "value" or "error".
class DashboardChannelEndpoint : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // id: the page's name for the request, given back with its reply; unique
    // across documents, so that a reply meant for a page since reloaded never
    // settles a request of the new one.
    Q_INVOKABLE void post(const QString& id, const QJsonValue& body);

signals:
    // The page asked; the bridge answers with replied.
    void requested(const QString& id, const QJsonValue& body);
    // answer: {"value": …} or {"error": text}. (The web channel cannot carry
    // a bare JSON value as a signal's argument, only inside an object.)
    void replied(const QString& id, const QJsonObject& answer);
};

// The page's requests: the script message handler "app" the page calls as
// window.webkit.messageHandlers.app.postMessage(body), which returns a Promise
// that resolves with the reply's value or rejects with an Error whose message
// is the reply's error text. Every request gets exactly one reply. Only our
// own page is served: the channel and the script that makes postMessage live
// in the main frame alone, every request is checked against the scheme of the
// document the page shows, and sub-frames get "Not allowed" without reaching
// native code. Lives on the main thread, as long as its web view.
//
// What the web view side does with it:
// - installOn(page) once, before the first load: it becomes the page's one
//   web channel (main world) and adds the two scripts;
// - the controller's setPage() with a page whose url() is the web engine
//   page's own url(): every request is checked against it, and without a
//   page every request is refused;
// - setSheets() with the window's sheets once the view exists (held weakly);
// - pageLoaded() when the main frame finished loading our page successfully,
//   pageEnded() when the page's content process ended (before reloading it);
// - stop() when the view goes.
// The live push and the navigation policy are the web view's; the bridge
// refuses any other document, but only the navigation policy keeps one from
// loading.
class DashboardBridge : public QObject {
    Q_OBJECT

public:
    // The reply to one request: a value, or an error text.
    struct Reply {
        QJsonValue value;
        std::optional<QString> error;
        friend bool operator==(const Reply&, const Reply&) = default;
    };
    using ReplyFunction = std::function<void(const Reply&)>;

    // The error texts the bridge itself gives.
    static constexpr const char* notAllowed = "Not allowed";
    static constexpr const char* malformedRequest = "Malformed request";
    static constexpr const char* unknownRequest = "Unknown request";
    // The scheme of the only documents served.
    static constexpr const char* pageScheme = "quillmere";

    // What the bridge works through besides its controller.
    struct Surroundings {
        // Carries the "refresh" signal; outlives the bridge.
        std::shared_ptr<NotificationCenter> notifications;
        std::shared_ptr<SettingsPanels> settingsPanels;
        RunningApps runningApps = RunningApps::current();
        ShareFolder shareFolder = ShareFolder::forCurrentUser();
        // A new sample of the system statistics, for each statistics feed.
        std::function<SystemStatsFeed::Sample()> makeStatsSample;
        // Milliseconds between the statistics feed's ticks.
        int statsInterval = SystemStatsFeed::intervalMilliseconds;
    };

    // The real ones: the session's settings panels, the running apps, the
    // share folder and the statistics of the machine under root.
    static Surroundings forApplication(std::shared_ptr<NotificationCenter> notifications, const SystemRoot& root);

    // The controller outlives the bridge.
    DashboardBridge(DashboardController& controller, Surroundings surroundings, QObject* parent = nullptr);
    ~DashboardBridge() override;

    // Sets up page for the bridge: the web channel in the main world, the
    // script that gives the main frame postMessage, and the one that gives
    // every sub-frame a postMessage that refuses.
    void installOn(QWebEnginePage& page);
    // The scripts installOn adds: the main frame's (the web channel's own
    // script inside) and the sub-frames'.
    static QString mainFrameScript();
    static QString subFrameScript();

    void setSheets(std::weak_ptr<DashboardSheets> sheets);

    // Answers one request of the page whose main frame shows origin; reply is
    // called exactly once, now or later, on the main thread, unless the bridge
    // is gone by then.
    void handle(const QJsonValue& body, const QUrl& origin, ReplyFunction reply);
    // The same for the page the controller holds now.
    void handle(const QJsonValue& body, ReplyFunction reply);

    // The page finished loading: it is ready, its section is counted and
    // selected, the update offered, a quiet update check asked and the
    // language told.
    void pageLoaded();
    // The page's content process ended: nothing reaches the page until it loaded again.
    void pageEnded();
    // Whether the statistics feed runs.
    bool systemStatsRunning() const { return m_systemStats != nullptr; }
    // Ends the statistics feed; nothing more is pushed.
    void stop();

    DashboardChannelEndpoint& endpoint() { return m_endpoint; }

private:
    using Body = QJsonObject;

    void dispatch(const QString& type, const Body& body, const ReplyFunction& reply);
    bool startSystemStats();
    void stopSystemStats();
    std::optional<QString> appPath(const QString& name);
    void backgroundReply(bool set, const Body& body, const ReplyFunction& reply);
    void saveFile(const QString& name, const QString& text, const ReplyFunction& reply);
    void print(const ReplyFunction& reply);
    void shareImage(const Body& body, const ReplyFunction& reply);
    bool openPanel(SettingsPanel panel);

    DashboardController& m_controller;
    Surroundings m_surroundings;
    std::weak_ptr<DashboardSheets> m_sheets;
    std::unique_ptr<SystemStatsFeed> m_systemStats;
    bool m_printing = false;
    DashboardChannelEndpoint m_endpoint;
    QWebChannel m_channel;
};

} // namespace quillmere
