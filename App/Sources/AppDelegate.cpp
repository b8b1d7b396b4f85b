#include "AppDelegate.h"

#include "AgentService.h"

#include "QuillmereCore/Logger.h"
#include "QuillmereCore/SettingsStore.h"
#include "QuillmereHardware/IOKitBatterySource.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

namespace quillmere {
namespace {

const QLoggingCategory& log()
{
    return Logger::quillmere(LogCategory::app);
}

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
                         std::shared_ptr<NotificationCenter> notifications, std::unique_ptr<AppModel> model,
                         QObject* parent)
    : QObject(parent)
    , m_root(root)
    , m_notifications(std::move(notifications))
    , m_model(std::move(model))
    , m_delivering(arguments.mid(1).contains(QStringLiteral("--deliver")))
    // This machine's own battery on Linux, the simulated Mac's under its root.
    , m_hasBattery(IOKitBatterySource(root).isPresent())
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
    switch (mode()) {
    case Mode::idle:
        qCInfo(log(), "%s: nothing starts", m_model ? "No battery" : "No shared container");
        return;
    case Mode::delivering:
        deliverAndQuit();
        return;
    case Mode::ordinary:
        break;
    }
    AppModel& model = *m_model;

    followWindows();
    model.saveInitialSettings();
    const SettingsStore settings(model.container(), *m_notifications);
    // The analytics client, then the application's crash and diagnostic reports.
    m_telemetry = ProgramTelemetry::start(model.container(), QStringLiteral("app"), true, settings, m_root);
    // The updater starts here; then its prompt, the quiet check and the
    // install action are installed, and it is asked for a background check.
    AgentService::forMainBundle().registerAgent();
    model.enableOpenAtLoginOnce();
    // The agent keeper starts here.
    model.applyDockPolicy(nullptr);
    model.applyAppIcon();
    model.applyAppearance();
    // The menu-bar item comes here.
    // The widget's timelines are reloaded here, then the widget refresher starts.
    // Alert delivery comes here: notification permission once the welcome is
    // done, then whatever the outbox holds.
    // The observers of "reload-widget", "recorded" and "alerts" are registered here.
    qCInfo(log(), "Started");
}

void AppDelegate::deliverAndQuit()
{
    // The widget's timelines are reloaded and the queued alerts delivered
    // here; then the application lingers a moment and quits.
    m_quitTimer = std::make_unique<BootClockTimer>();
    connect(m_quitTimer.get(), &BootClockTimer::fired, qApp, [] { QCoreApplication::quit(); });
    m_quitTimer->startAfter(deliveryLinger);
}

void AppDelegate::handleReopen(bool hasVisibleWindows)
{
    if (hasVisibleWindows || !m_hasBattery || m_delivering || !m_model) {
        qCDebug(log(), "Reopen: nothing to open");
        return;
    }
    qCDebug(log(), "Reopen: opening the dashboard");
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
