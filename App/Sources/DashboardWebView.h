#pragma once

#include "PagePrinter.h"
#include "PrintDialog.h"
#include "RendererRestarts.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <functional>
#include <memory>

class QWebEngineProfile;

namespace quillmere {

class DashboardSchemeHandler;
class DashboardSchemeSource;

// The dashboard's own page: it loads only what the application gives it.
// Every navigation goes through DashboardNavigation; a new window is never
// made, though a link the user clicked to a secure address still opens
// outside.
class DashboardWebPage : public QWebEnginePage {
    Q_OBJECT

public:
    // userActed: whether the user clicked or typed in the page a moment ago,
    // which tells a link the user followed from one a script followed.
    DashboardWebPage(QWebEngineProfile* profile, std::function<void(const QUrl&)> openOutside,
                     std::function<bool()> userActed, QObject* parent = nullptr);

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;

private:
    std::function<void(const QUrl&)> m_openOutside;
    std::function<bool()> m_userActed;
};

// The web view in the dashboard window's detail column. It makes its own
// off-the-record profile (nothing of the page is kept on disk, and the web
// engine's processes end with the view), answers the dashboard's scheme from
// content, draws no background of its own, zooms with the zoom keys, loads
// the start page with a 60-second time-out, and loads it again after its
// renderer ended, with a back-off that ends after three crashes within a
// minute. Main thread only.
class DashboardWebView : public QWebEngineView {
    Q_OBJECT

public:
    struct Options {
        std::unique_ptr<PrintDialog> printDialog;
        // Opens an address in the user's default application; QDesktopServices when empty.
        std::function<void(const QUrl&)> openOutside;
        // Attaches the script bridge to the page before anything loads.
        std::function<void(QWebEnginePage&)> attachBridge;
        int loadTimeoutMilliseconds = 60000;
        int firstReloadDelayMilliseconds = RendererRestarts::firstDelayMilliseconds;
        // Seconds since 1970 (or any steady count), for the crash window.
        std::function<double()> clock;
    };

    static constexpr qreal minimumZoom = 0.5;
    static constexpr qreal maximumZoom = 3.0;

    // Sets everything up, in order, and starts loading the start page.
    DashboardWebView(std::shared_ptr<DashboardSchemeSource> content, Options options, QWidget* parent = nullptr);
    // Stops, then releases the page before its profile.
    ~DashboardWebView() override;

    DashboardWebPage& dashboardPage() const { return *m_page; }
    QWebEngineProfile& profile() const { return *m_profile; }

    // Loads the start page.
    void loadStart();
    // Prints the page (see PagePrinter).
    void printPage(PagePrinter::Reply reply);
    // The view is shown in a window that is on screen.
    bool isOnScreen() const;
    // Ends the timers: no reload, no time-out after this.
    void stop();
    // Whether the reloading ended after too many crashes.
    bool gaveUp() const { return m_restarts.gaveUp(); }

    void zoomIn();
    void zoomOut();

    // How long after a click or key press a link counts as the user's.
    static constexpr int userActionMilliseconds = 1000;

signals:
    // The page finished loading and its scripts can be called.
    void pageLoaded();
    // The renderer ended: the page's scripts cannot be called until the next pageLoaded().
    void pageLost();
    // Three crashes within a minute: nothing is loaded again; text says so.
    void failed(const QString& text);

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void rendererEnded();
    void setZoom(qreal factor);

    QWebEngineProfile* m_profile;
    DashboardSchemeHandler* m_scheme;
    DashboardWebPage* m_page;
    PagePrinter* m_printer;
    RendererRestarts m_restarts;
    std::function<double()> m_clock;
    int m_loadTimeout;
    QTimer m_loadTimer;
    QTimer m_reloadTimer;
    bool m_stopped = false;
    QElapsedTimer m_userAction;
};

} // namespace quillmere
