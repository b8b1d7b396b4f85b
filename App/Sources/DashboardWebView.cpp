/*
 * Hosts the dashboard page in a web view that has a profile and scheme handler of its own, and
 * drives the page's loading. DashboardWebPage sends every navigation and new-window request
 * through DashboardNavigation. It tells a link the user followed from a scripted one by asking the
 * view whether a click or key press came within the last second. The view records those inputs by
 * filtering events on its child widgets and times each load. After a renderer ends, it asks
 * RendererRestarts for a delay before loading the start page again, until RendererRestarts
 * refuses. stop() ends the timers and all further loads.
 */
#include "DashboardWebView.h"

#include "DashboardNavigation.h"
#include "DashboardPage.h"
#include "DashboardSchemeHandler.h"

#include "QuillmereCore/Logger.h"

#include <QDateTime>
#include <QChildEvent>
#include <QDesktopServices>
#include <QKeySequence>
#include <QPalette>
#include <QShortcut>
#include <QWebEngineLoadingInfo>
#include <QWebEngineNewWindowRequest>
#include <QWebEngineProfile>
#include <QWindow>

#include <algorithm>
#include <cmath>

namespace quillmere {
namespace {

const QLoggingCategory& dashboardWebLog()
{
    return Logger::quillmere(LogCategory::dashboard);
}

// One zoom-key step, as browsers take it.
constexpr qreal dashboardZoomStep = 1.1;

} // namespace

DashboardWebPage::DashboardWebPage(QWebEngineProfile* profile, std::function<void(const QUrl&)> openOutside,
                                   std::function<bool()> userActed, QObject* parent)
    : QWebEnginePage(profile, parent)
    , m_openOutside(std::move(openOutside))
    , m_userActed(std::move(userActed))
{
    // No window is ever made for the page. A link the user clicked is judged
    // as the same link in the page would be; the new window is refused either way.
    connect(this, &QWebEnginePage::newWindowRequested, this, [this](QWebEngineNewWindowRequest& request) {
        // An allow would navigate this page, and a new window never may, so it becomes block. Any
        // other decision is followed as it stands.
        const auto decision = DashboardNavigation::decide(request.requestedUrl(), request.isUserInitiated());
        DashboardNavigation::follow(decision == DashboardNavigation::Decision::allow ? DashboardNavigation::Decision::block
                                                                                     : decision,
                                    request.requestedUrl(), m_openOutside);
    });
}

bool DashboardWebPage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool)
{
    // The engine calls a navigation that a script starts a link click too;
    // only one that follows the user's own click or key press is theirs.
    const bool linkActivated = type == NavigationTypeLinkClicked && m_userActed && m_userActed();
    // The value follow returns is what the engine is told: true lets this page navigate to url
    // itself.
    return DashboardNavigation::follow(DashboardNavigation::decide(url, linkActivated), url, m_openOutside);
}

DashboardWebView::DashboardWebView(std::shared_ptr<DashboardSchemeSource> content, Options options, QWidget* parent)
    : QWebEngineView(parent)
    , m_restarts(options.firstReloadDelayMilliseconds)
    , m_clock(options.clock ? std::move(options.clock)
                            : [] { return double(QDateTime::currentMSecsSinceEpoch()) / 1000; })
    , m_loadTimeout(options.loadTimeoutMilliseconds)
{
    // A profile of its own without a storage name is off the record: no
    // cache, cookies or storage on disk, and its renderers end with it.
    m_profile = new QWebEngineProfile(this);
    // The handler is a child of the view. installOn turns off the profile's HTTP cache before it
    // registers the scheme, so no answer is reused.
    m_scheme = new DashboardSchemeHandler(std::move(content), this);
    m_scheme->installOn(*m_profile);
    auto openOutside = options.openOutside ? std::move(options.openOutside)
                                           : [](const QUrl& url) { QDesktopServices::openUrl(url); };
    m_page = new DashboardWebPage(
        m_profile, std::move(openOutside),
        [this] { return m_userAction.isValid() && m_userAction.elapsed() <= userActionMilliseconds; }, this);
    // The bridge is attached before setPage and the first load, so the page's scripts can find it
    // from the start.
    if (options.attachBridge)
        options.attachBridge(*m_page);
    setPage(m_page);
    // The window's own background shows wherever the page draws nothing.
    m_page->setBackgroundColor(Qt::transparent);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Window);

    // The zoom keys; Ctrl+0 stays the menu command that opens the dashboard.
    new QShortcut(QKeySequence::ZoomIn, this, this, &DashboardWebView::zoomIn, Qt::WidgetWithChildrenShortcut);
    // A second binding for zooming in. WidgetWithChildrenShortcut keeps all three keys active
    // while focus sits in the engine's child widget.
    new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Equal), this, this, &DashboardWebView::zoomIn,
                  Qt::WidgetWithChildrenShortcut);
    new QShortcut(QKeySequence::ZoomOut, this, this, &DashboardWebView::zoomOut, Qt::WidgetWithChildrenShortcut);

    m_printer = new PagePrinter(*this, options.printDialog ? std::move(options.printDialog)
                                                           : std::make_unique<QtPrintDialog>(), this);

    m_loadTimer.setSingleShot(true);
    // The page is stopped, not reloaded: a time-out leaves it as it was when the timer fired.
    connect(&m_loadTimer, &QTimer::timeout, this, [this] {
        qCCritical(dashboardWebLog(), "Dashboard failed to load: %s", "The request timed out.");
        m_page->triggerAction(QWebEnginePage::Stop);
    });
    m_reloadTimer.setSingleShot(true);
    connect(&m_reloadTimer, &QTimer::timeout, this, &DashboardWebView::loadStart);
    connect(m_page, &QWebEnginePage::loadStarted, this, [this] {
        // After stop(), a load may still run, but it is no longer timed.
        if (!m_stopped)
            m_loadTimer.start(m_loadTimeout);
    });
    connect(m_page, &QWebEnginePage::loadingChanged, this, [this](const QWebEngineLoadingInfo& info) {
        switch (info.status()) {
        case QWebEngineLoadingInfo::LoadStartedStatus:
            // The time-out was already started by loadStarted.
            return;
        case QWebEngineLoadingInfo::LoadSucceededStatus:
            m_loadTimer.stop();
            emit pageLoaded();
            return;
        case QWebEngineLoadingInfo::LoadFailedStatus:
            m_loadTimer.stop();
            // A failed load is only logged; nothing retries it.
            qCCritical(dashboardWebLog(), "Dashboard failed to load: %s", qUtf8Printable(info.errorString()));
            return;
        case QWebEngineLoadingInfo::LoadStoppedStatus:
            m_loadTimer.stop();
            return;
        }
    });
    connect(m_page, &QWebEnginePage::renderProcessTerminated, this, [this] { rendererEnded(); });

    // Called last, so the timers and handlers above are connected before the first load begins.
    loadStart();
}

DashboardWebView::~DashboardWebView()
{
    // Timers stop first, so none fires into a view that is being torn down.
    stop();
    // The page holds its profile: it goes first.
    setPage(nullptr);
    // Deleted by hand in this order. Left to their parent, the children would be deleted in the
    // order they were made, which puts the profile before the page.
    delete m_printer;
    delete m_page;
    delete m_profile;
}

void DashboardWebView::loadStart()
{
    if (m_stopped)
        return;
    m_page->load(DashboardSchemeHandler::start());
}

void DashboardWebView::printPage(PagePrinter::Reply reply)
{
    m_printer->print(std::move(reply));
}

bool DashboardWebView::isOnScreen() const
{
    return isVisible() && DashboardPage::windowShows(window()->windowHandle());
}

void DashboardWebView::stop()
{
    m_stopped = true;
    m_loadTimer.stop();
    m_reloadTimer.stop();
}

bool DashboardWebView::event(QEvent* event)
{
    // The engine's input widget is a child made when the page first loads.
    if (event->type() == QEvent::ChildAdded) {
        // Every child widget gets the filter. The one that takes the page's input is among them,
        // so its clicks and key presses reach eventFilter.
        if (QObject* child = static_cast<QChildEvent*>(event)->child(); child && child->isWidgetType())
            child->installEventFilter(this);
    }
    return QWebEngineView::event(event);
}

bool DashboardWebView::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonRelease:
    case QEvent::KeyPress:
    case QEvent::TouchEnd:
        // Restarts the one-second window that the page's userActed callback checks.
        m_userAction.start();
        break;
    default:
        break;
    }
    // Events are only observed here; none is consumed.
    return QWebEngineView::eventFilter(watched, event);
}

void DashboardWebView::rendererEnded()
{
    qCCritical(dashboardWebLog(), "Web content process ended; reloading");
    // The load being timed ended with the renderer.
    m_loadTimer.stop();
    // Emitted even after stop(), so listeners stop calling the page's scripts either way.
    emit pageLost();
    if (m_stopped)
        return;
    // crashed records this crash at the clock's time. It returns the delay before the next load,
    // or none once too many crashes fall within the window.
    const auto delay = m_restarts.crashed(m_clock());
    if (!delay) {
        qCCritical(dashboardWebLog(), "The dashboard page ended %s times within %s s; it is not loaded again",
                   qUtf8Printable(QString::number(RendererRestarts::limit)),
                   qUtf8Printable(QString::number(RendererRestarts::windowSeconds)));
        emit failed(RendererRestarts::failureText);
        return;
    }
    m_reloadTimer.start(*delay);
}

void DashboardWebView::zoomIn()
{
    // Factors multiply. From 1.0, two steps in give 1.21. From 2.9, one step gives 3.19, which
    // setZoom clamps to 3.0.
    setZoom(zoomFactor() * dashboardZoomStep);
}

void DashboardWebView::zoomOut()
{
    setZoom(zoomFactor() / dashboardZoomStep);
}

void DashboardWebView::setZoom(qreal factor)
{
    // Every zoom change passes through here, so the factor stays between 0.5 and 3.0.
    setZoomFactor(std::clamp(factor, minimumZoom, maximumZoom));
}

} // namespace quillmere
