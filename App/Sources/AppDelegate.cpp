#include "AppDelegate.h"
#include "AppLog.h"

#include "AgentService.h"
#include "MenuLive.h"
#include "PopoverViewModel.h"
#include "PopoverWindow.h"
#include "StatusItemController.h"
#include "WidgetRefresher.h"

#include "QuillmereCore/Logger.h"
#include "QuillmereCore/SettingsStore.h"
#include "QuillmereCore/Signal.h"
#include "QuillmereCore/SystemClock.h"
#include "Platform/UserNotifications/UserNotificationCenter.h"
#include "QuillmereHardware/IOKitBatterySource.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFuture>
#include <QGuiApplication>
#include <QPointer>
#include <QProcessEnvironment>
#include <QWidget>
#include <QWindow>

namespace quillmere {
namespace {

// The delivering mode's wait after the delivery, on the clock that counts
// through sleep.
constexpr double deliveryLinger = 1.5;

} // namespace

bool hasVisibleWindows()
{
    const auto windows = QGuiApplication::topLevelWindows();
    return std::any_of(windows.begin(), windows.end(), [](const QWindow* window) {
        const Qt::WindowType type = window->type();
        return (type == Qt::Window || type == Qt::Dialog) && window->isVisible()
            && !window->windowStates().testFlag(Qt::WindowMinimized);
    });
}

AppDelegate::AppDelegate(const QStringList& arguments, const SystemRoot& root,
                         std::shared_ptr<NotificationCenter> notifications,
                         std::shared_ptr<UserNotificationCenter> userNotifications, std::unique_ptr<AppModel> model,
                         QObject* parent)
    : QObject(parent)
    , m_root(root)
    , m_notifications(std::move(notifications))
    , m_userNotifications(std::move(userNotifications))
    , m_model(std::move(model))
    , m_delivering(arguments.mid(1).contains(QStringLiteral("--deliver")))
    // This machine's own battery on Linux, the simulated Mac's under its root.
    , m_hasBattery(IOKitBatterySource(root).isPresent())
    , m_updater(std::make_unique<Updater>(Updater::forMainBundle([this] {
                                              return m_model ? m_model->settings().language
                                                             : preferredLanguage(QProcessEnvironment::systemEnvironment());
                                          }),
                                          &m_updatePrompt))
{
}

AppDelegate::~AppDelegate()
{
    if (m_followingWindows)
        qApp->removeEventFilter(this);
}

AppDelegate::Mode AppDelegate::mode() const
{
    if (!m_model || !m_hasBattery)
        return Mode::idle;
    return m_delivering ? Mode::delivering : Mode::ordinary;
}

void AppDelegate::applicationDidFinishLaunching()
{
    if (mode() == Mode::idle) {
        qCInfo(appLog(), "%s: nothing starts", m_model ? "No battery" : "No shared container");
        return;
    }
    AppModel& model = *m_model;
    const Delivery delivery(model.container(), m_userNotifications);
    if (mode() == Mode::delivering) {
        deliverAndQuit(delivery);
        return;
    }

    followWindows();
    model.saveInitialSettings();
    const SettingsStore settings(model.container(), *m_notifications);
    // The analytics client, then the application's crash and diagnostic reports.
    m_telemetry = ProgramTelemetry::start(model.container(), QStringLiteral("app"), true, settings, m_root);
    startUpdater();
    AgentService::forMainBundle().registerAgent();
    model.enableOpenAtLoginOnce();
    startAgentKeeper();
    model.applyDockPolicy(nullptr);
    model.applyAppIcon();
    model.applyAppearance();
    m_statusItem = StatusItemController::forApplication(model, m_root);
    showPopoverContent();
    // The widget's timelines are reloaded here, then the widget refresher starts.
    WidgetRefresher::reloadTimelinesNow();
    m_widgetRefresher = WidgetRefresher::forApplication(model.container(), m_root, m_notifications);
    m_widgetRefresher->start();
    deliverOnceWelcomed(delivery);
    observeSignals(delivery);
    qCInfo(appLog(), "Started");
}

// The popup shows the summary and the tiles, with the figures the popup reads
// each second while it is open.
void AppDelegate::showPopoverContent()
{
    PopoverViewModel::Surroundings surroundings;
    surroundings.notifications = m_notifications;
    m_popoverContent = std::make_unique<PopoverViewModel>(m_model.get(), std::move(surroundings));
    PopoverWindow& popup = m_statusItem->popover();
    popup.setContentModel(m_popoverContent.get());
    const MenuLive& live = m_statusItem->live();
    connect(&live, &MenuLive::updated, m_popoverContent.get(), [content = m_popoverContent.get(), &live] {
        content->setLiveFigures(live.charge(), live.adapter(), live.battery(), live.mode());
    });
    connect(m_popoverContent.get(), &PopoverViewModel::closeRequested, &popup, &PopoverWindow::performClose);
}

// The updater starts; then its prompt, the quiet check and the install
// action are installed, and it is asked for a background check.
void AppDelegate::startUpdater()
{
    m_updater->start();
    const QPointer<AppModel> model(m_model.get());
    m_updatePrompt.found = [model](std::optional<AvailableUpdate> update) {
        if (model)
            model->setAvailableUpdate(std::move(update));
    };
    const QPointer<AppDelegate> self(this);
    m_model->checkForUpdateQuietly = [self] {
        if (self)
            self->checkForUpdateQuietly(systemClockSeconds());
    };
    m_model->installUpdate = [self] {
        if (self)
            self->m_updater->checkForUpdates();
    };
    m_updater->checkForUpdatesInBackground();
}

void AppDelegate::checkForUpdateQuietly(double now)
{
    if (!m_quietCheck.admit(now, m_updater->canCheckForUpdates()))
        return;
    m_updatePrompt.quiet = true;
    m_updater->checkForUpdateInformation();
}

void AppDelegate::deliverAndQuit(const Delivery& delivery)
{
    // The widget's timelines are reloaded first. Then the queued alerts are
    // delivered, and the application lingers a moment and quits.
    WidgetRefresher::reloadTimelinesNow();
    m_quitTimer = std::make_unique<BootClockTimer>();
    connect(m_quitTimer.get(), &BootClockTimer::fired, qApp, [] { QCoreApplication::quit(); });
    delivery.deliverAlerts([this] { m_quitTimer->startAfter(deliveryLinger); });
}

void AppDelegate::startAgentKeeper()
{
    const std::shared_ptr<NotificationCenter> center = m_notifications;
    m_agentKeeper = std::make_unique<AgentKeeper>(
        AgentKeeper::snapshotAge(m_model->container()), [center] { post(Signal::refresh, *center); },
        [](std::function<void()> done) {
            // The future finishes on a worker thread; the keeper takes the
            // answer from any thread.
            AgentService::forMainBundle().reregister().then([done] { done(); });
        });
    m_agentKeeper->start();
}

void AppDelegate::deliverOnceWelcomed(const Delivery& delivery)
{
    // Once the welcome is done, the permission is asked here whatever the
    // outbox holds; the answer does not matter, as the delivery asks again
    // and copes with a refusal itself.
    if (!m_model->settings().welcomed) {
        delivery.deliverAlerts();
        return;
    }
    m_userNotifications->requestAuthorization(
        [delivery](bool, const std::optional<QString>&) { delivery.deliverAlerts(); });
}

void AppDelegate::observeSignals(const Delivery& delivery)
{
    // The handlers run on a worker thread and only hand over to the main one.
    // They hold their own copy of the delivery, so the delegate may be gone.
    m_observations.push_back(observe(Signal::alerts, *m_notifications, DispatchQueue::global(), [delivery] {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [delivery] { delivery.deliverAlerts(); }, Qt::QueuedConnection);
    }));
    // The agent's "reload-widget" goes past the refresher; a new snapshot only asks it.
    m_observations.push_back(observe(Signal::reloadWidget, *m_notifications, DispatchQueue::global(), [] {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [] { WidgetRefresher::reloadTimelinesNow(); }, Qt::QueuedConnection);
    }));
    const QPointer<WidgetRefresher> refresher = m_widgetRefresher.get();
    m_observations.push_back(observe(Signal::recorded, *m_notifications, DispatchQueue::global(), [refresher] {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [refresher] { if (refresher) refresher->request(); }, Qt::QueuedConnection);
    }));
}

void AppDelegate::handleReopen(bool hasVisibleWindows)
{
    if (hasVisibleWindows || !m_hasBattery || m_delivering || !m_model) {
        qCDebug(appLog(), "Reopen: nothing to open");
        return;
    }
    qCDebug(appLog(), "Reopen: opening the dashboard");
    m_model->openDashboard();
}

void AppDelegate::followWindows()
{
    // A window that becomes active may bring the application into the
    // taskbar; one about to close no longer counts as open.
    connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow* window) {
        if (window)
            m_model->applyDockPolicy(nullptr);
    });
    qApp->installEventFilter(this);
    m_followingWindows = true;
}

bool AppDelegate::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::Close || !m_model)
        return false;
    const QWindow* closing = nullptr;
    if (auto* widget = qobject_cast<QWidget*>(watched); widget && widget->isWindow())
        closing = widget->windowHandle();
    else if (auto* window = qobject_cast<QWindow*>(watched))
        closing = window;
    if (closing)
        m_model->applyDockPolicy(closing);
    return false;
}

} // namespace quillmere
