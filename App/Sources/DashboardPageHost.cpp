/*
 * Builds the dashboard's web view and wires it to the controller, the script bridge, the machine
 * feed and the live push, then takes them down in order. Access adapts the view to both the page
 * interface the controller uses and the sheets the bridge uses. It holds the view through a
 * QPointer, so once the view is deleted, scripts fail, no location is chosen and printing reports
 * false. The constructor makes the bridge before the view, whose attach hook calls into it. The
 * destructor stops everything, deletes the view, and only then marks the page not ready.
 */
#include "DashboardPageHost.h"

#include "AppModel.h"
#include "DashboardController.h"
#include "DashboardPage.h"
#include "FileManagerReveal.h"
#include "WidgetShareSurface.h"

#include "QuillmereCore/Signal.h"
#include "QuillmereHardware/IOKitBatterySource.h"
#include "Platform/SystemRoot/SystemRoot.h"

#include <QDateTime>
#include <QWindow>

namespace quillmere {

// What the controller and the bridge reach of the view: its page, its window
// and the sheets on it. Held by the host, lent weakly; it outlives nothing.
class DashboardPageHost::Access final : public DashboardPage, public DashboardSheets {
public:
    Access(DashboardWebView* view, std::function<void(QWidget*, const QString&, std::function<void(std::optional<QString>)>)>
                                       chooseText)
        : m_view(view)
        , m_chooseText(std::move(chooseText))
        , m_share(view)
    {
    }

    void runScript(const QString& script, ScriptFailed failed) override
    {
        if (!m_view) {
            failed(QStringLiteral("the page is gone"));
            return;
        }
        // reporting() makes the result an empty string on success, the error text on a throw, and
        // an invalid variant when the script could not be parsed; failed runs for the last two
        // only.
        m_view->page()->runJavaScript(reporting(script), [failed = std::move(failed)](const QVariant& outcome) {
            if (!outcome.isValid())
                failed(QStringLiteral("the script could not run"));
            else if (!outcome.toString().isEmpty())
                failed(outcome.toString());
        });
    }
    QUrl url() const override { return m_view ? m_view->page()->url() : QUrl(); }
    bool isWindowVisible() const override { return m_view && m_view->isOnScreen(); }

    // A sheet needs a native window: the view must be visible and its top-level window must
    // already have a platform handle.
    bool inWindow() const override { return m_view && m_view->isVisible() && m_view->window()->windowHandle(); }
    void chooseTextLocation(const QString& name, std::function<void(std::optional<QString>)> chosen) override
    {
        if (!m_view) {
            chosen(std::nullopt);
            return;
        }
        // The sheet is attached to the view's top-level window, not to the view itself.
        m_chooseText(m_view->window(), name, std::move(chosen));
    }
    void printPage(std::function<void(bool)> done) override
    {
        if (!m_view) {
            done(false);
            return;
        }
        m_view->printPage(std::move(done));
    }
    ShareSurface* shareSurface() override { return m_view ? &m_share : nullptr; }

private:
    QPointer<DashboardWebView> m_view;
    std::function<void(QWidget*, const QString&, std::function<void(std::optional<QString>)>)> m_chooseText;
    WidgetShareSurface m_share;
};

DashboardPageHost::Surroundings DashboardPageHost::Surroundings::forApplication(const AppModel& model,
                                                                               const SystemRoot& root)
{
    Surroundings made;
    // The bridge and the live push both use the model's notification centre.
    made.bridge = DashboardBridge::forApplication(model.surroundings().notifications, root);
    made.battery = std::make_shared<IOKitBatterySource>(root);
    made.machineActivity = MachineFeed::liveActivity(root);
    made.processMemory = MachineFeed::liveMemory(root);
    made.notifications = model.surroundings().notifications;
    made.liveTimer = [] { return std::make_unique<CoarseLiveTimer>(); };
    made.viewOptions = [] { return DashboardWebView::Options {}; };
    made.chooseTextLocation = [](QWidget* window, const QString& name,
                                 std::function<void(std::optional<QString>)> chosen) {
        openSaveSheet(window, name, QStringLiteral("text/csv"), std::move(chosen));
    };
    // Milliseconds divided by 1000 keep the fraction: 1500 ms gives 1.5 seconds, which liveObject
    // later floors for ts.
    made.clock = [] { return double(QDateTime::currentMSecsSinceEpoch()) / 1000; };
    return made;
}

DashboardPageHost::DashboardPageHost(DashboardController& controller, Surroundings surroundings, QWidget* viewParent)
    : m_controller(controller)
{
    // Made before the view, so attachBridge finds it even if the view calls it while it is being
    // made.
    m_bridge = std::make_unique<DashboardBridge>(controller, std::move(surroundings.bridge));
    m_machine = std::make_unique<MachineFeed>(std::move(surroundings.machineActivity),
                                              std::move(surroundings.processMemory), surroundings.clock);

    // Options left unset fall back to the defaults, but attachBridge is always set here, replacing
    // any hook the options carried.
    DashboardWebView::Options options = surroundings.viewOptions ? surroundings.viewOptions() : DashboardWebView::Options {};
    options.attachBridge = [this](QWebEnginePage& page) { m_bridge->installOn(page); };
    // The scheme answers from the controller, which outlives the view.
    std::shared_ptr<DashboardSchemeSource> content(std::shared_ptr<void>(), &controller);
    m_view = new DashboardWebView(std::move(content), std::move(options), viewParent);

    m_access = std::make_shared<Access>(m_view, std::move(surroundings.chooseTextLocation));
    // The controller holds the page only weakly, so m_access is what keeps Access alive.
    m_controller.setPage(m_access);
    m_bridge->setSheets(m_access);
    // Load and loss go through the bridge rather than straight to the controller, so the bridge's
    // own steps for each run along with them.
    connect(m_view, &DashboardWebView::pageLoaded, this, [this] { m_bridge->pageLoaded(); });
    connect(m_view, &DashboardWebView::pageLost, this, [this] { m_bridge->pageEnded(); });
    connect(m_view, &DashboardWebView::failed, this, &DashboardPageHost::failed);

    auto notifications = surroundings.notifications;
    // canPush asks both the controller's readiness and the view itself; because m_view is a
    // QPointer, pushes stop once the view is gone, even before stop() is called.
    m_live = std::make_unique<DashboardLivePush>(
        DashboardLivePush::Inputs {
            surroundings.battery,
            controller.model().container().liveActivity(),
            [notifications] {
                // Without a notification centre the live signal is not posted, but the push still
                // goes on.
                if (notifications)
                    post(Signal::live, *notifications);
            },
            [this] { return m_controller.pageReady() && m_view && m_view->isOnScreen(); },
            [this] { return m_controller.section(); },
            [this](const QString& script) { m_controller.run(script); },
            surroundings.clock,
            &DashboardLivePush::onlineCores,
        },
        *m_machine, surroundings.liveTimer ? surroundings.liveTimer() : std::make_unique<CoarseLiveTimer>());
}

DashboardPageHost::~DashboardPageHost()
{
    // Stopping first means no timer tick or bridge reload reaches the view while it is being
    // deleted.
    stop();
    // The view goes first: nothing of the page calls into the bridge after.
    delete m_view;
    // Access lives until the members are destroyed, but its view pointer is already null, so a
    // script that still reaches it fails instead of running.
    m_controller.setPageReady(false);
}

void DashboardPageHost::stop()
{
    // The live push and the bridge are owned here and always exist; only the view is checked,
    // since it may already have been deleted with its parent.
    m_live->stop();
    m_bridge->stop();
    if (m_view)
        m_view->stop();
}

} // namespace quillmere
