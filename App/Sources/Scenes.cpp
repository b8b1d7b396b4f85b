/*
 * Makes and reopens the application's three top-level windows: the dashboard, the feedback form
 * and settings. Scenes creates each window on its first open, stores it, reuses it after that and
 * deletes it in the destructor. When there is a model, the constructor connects the model's open
 * callbacks to open() and the destructor replaces them with no-ops. The dashboard's content
 * depends on delivery, battery and model state, and the commands made with it also take updater
 * changes.
 */
#include "Scenes.h"

#include "AppModel.h"
#include "DiagnosticsExport.h"
#include "FeedbackScreen.h"
#include "WelcomeSheet.h"
#include "DashboardCommands.h"
#include "DashboardNotices.h"
#include "DashboardWindow.h"
#include "NoBatteryScreen.h"
#include "SettingsScreen.h"

#include "Platform/SystemRoot/SystemRoot.h"

#include "Platform/SystemRoot/SystemRoot.h"

#include <QDesktopServices>
#include <QGuiApplication>
#include <QLabel>
#include <QLocale>
#include <QPointer>
#include <QScreen>
#include <QVBoxLayout>

namespace quillmere {
namespace {

// The platform's standard padding around a window's content.
constexpr int standardPadding = 16;

// Builds an unparented window whose body depends on content; makeDashboard is called only for the
// dashboard case.
QWidget* dashboardWindow(DashboardContent content, const AppModel* model,
                         const std::function<QWidget*(QWidget* window)>& makeDashboard)
{
    auto* window = new QWidget;
    // How the window is found again to fit it to the screen.
    window->setObjectName(QStringLiteral("dashboard"));
    window->setWindowTitle(QStringLiteral("Quillmere"));
    window->resize(1280, 880);
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(standardPadding, standardPadding, standardPadding, standardPadding);
    switch (content) {
    case DashboardContent::empty:
        break;
    case DashboardContent::noBattery: {
        // In the model's language when there is a model, else in the one the
        // user's locale prefers.
        const auto language = model ? std::optional(model->settings().language) : std::nullopt;
        auto* screen = new NoBatteryScreen(
            new NoBatteryView(NoBatteryView::textFor(language, QLocale::system().uiLanguages())));
        QWidget* container = QWidget::createWindowContainer(screen, window);
        container->setObjectName(QStringLiteral("noBatteryScreen"));
        container->setMinimumSize(screen->size());
        // The embedded Quick screen brings its own layout, so the padding is removed and the
        // window takes the screen's size.
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(container);
        window->resize(screen->size());
        break;
    }
    case DashboardContent::dashboard:
        layout->setContentsMargins(0, 0, 0, 0);
        // Only this case calls makeDashboard, which needs the model; dashboardContent picks it
        // only when a model exists.
        layout->addWidget(makeDashboard(window));
        break;
    case DashboardContent::containerUnavailable: {
        auto* text = new QLabel(containerUnavailableText, window);
        text->setObjectName(QStringLiteral("failureText"));
        text->setAlignment(Qt::AlignCenter);
        layout->addWidget(text);
        break;
    }
    }
    return window;
}

// Without a model the form is left out and the window opens empty, still centred.
QWidget* feedbackWindow(AppModel* model)
{
    auto* window = new QWidget;
    window->setWindowTitle(QStringLiteral("Report a Problem"));
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    if (model) {
        auto* view = new FeedbackViewModel(
            model, FeedbackSender::forMainBundle(SystemRoot::fromEnvironment(), model->surroundings().notifications));
        auto* screen = new FeedbackScreen(view);
        QWidget* content = QWidget::createWindowContainer(screen, window);
        content->setObjectName(QStringLiteral("feedbackForm"));
        layout->addWidget(content);
        // The window is as large as the form shows, also when it turns into the confirmation.
        const auto fit = [window, content, screen] {
            content->setFixedSize(screen->size());
            window->adjustSize();
        };
        // Resizing follows the Quick screen in both directions, so the window grows or shrinks
        // when the form gives way to the confirmation.
        QObject::connect(screen, &QWindow::widthChanged, window, fit);
        QObject::connect(screen, &QWindow::heightChanged, window, fit);
        QObject::connect(view, &FeedbackViewModel::closeRequested, window, &QWidget::close);
        fit();
    }
    // Centring comes after the first fit, so the centre is taken from the fitted size.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        window->move(screen->availableGeometry().center() - window->rect().center());
    return window;
}

// Without a model the window opens empty.
QWidget* settingsWindow(AppModel* model, UpdaterControls* updater)
{
    if (!model) {
        auto* window = new QWidget;
        window->resize(SettingsView::windowWidth, 300);
        return window;
    }
    // The export's save dialog is a sheet of this window, made just below.
    auto sheetOf = std::make_shared<QPointer<QWidget>>();
    auto surroundings = SettingsView::Surroundings::forApplication(updater);
    surroundings.exportDiagnostics = [sheetOf, model] { DiagnosticsExport::save(*sheetOf, model->settings().language); };
    auto* window = new SettingsWindow(new SettingsScreen(new SettingsView(*model, std::move(surroundings))));
    *sheetOf = window;
    return window;
}

} // namespace

// Checks run in order, so delivery beats a missing battery and a missing battery beats a missing
// model. For example, (false, false, true) gives noBattery, and (false, true, false) gives
// containerUnavailable.
DashboardContent dashboardContent(bool delivering, bool hasBattery, bool hasModel)
{
    if (delivering)
        return DashboardContent::empty;
    if (!hasBattery)
        return DashboardContent::noBattery;
    if (hasModel)
        return DashboardContent::dashboard;
    return DashboardContent::containerUnavailable;
}

Scenes::Scenes(AppModel* model, bool delivering, bool hasBattery)
    : m_model(model)
    , m_delivering(delivering)
    , m_hasBattery(hasBattery)
    , m_notices(std::make_unique<DashboardNotices>())
{
    // With a model, the windows open through it: the popover, the reopen
    // request and the menu commands all call these.
    if (m_model) {
        // The lambdas capture this, which is why the destructor swaps them for no-ops before the
        // Scenes object goes away.
        m_model->openDashboard = [this] { open(Scene::dashboard); };
        m_model->openSettings = [this] { open(Scene::settings); };
        m_model->openFeedback = [this] { open(Scene::feedback); };
    }
}

Scenes::~Scenes()
{
    if (m_model) {
        m_model->openDashboard = [] {};
        m_model->openSettings = [] {};
        m_model->openFeedback = [] {};
    }
    // The windows were made without a parent, so Scenes deletes them itself.
    delete m_dashboard;
    delete m_feedback;
    delete m_settings;
}

QWidget* Scenes::window(Scene scene) const
{
    switch (scene) {
    case Scene::dashboard:
        return m_dashboard;
    case Scene::feedback:
        return m_feedback;
    case Scene::settings:
        return m_settings;
    }
    return nullptr;
}

// Stores the new window in its member, so the next open of the same scene reuses it.
QWidget* Scenes::make(Scene scene)
{
    switch (scene) {
    case Scene::dashboard:
        return m_dashboard = dashboardWindow(dashboardContent(m_delivering, m_hasBattery, m_model != nullptr), m_model,
                                             [this](QWidget* window) { return makeDashboard(window); });
    case Scene::feedback:
        return m_feedback = feedbackWindow(m_model);
    case Scene::settings:
        return m_settings = settingsWindow(m_model, m_updater);
    }
    return nullptr;
}

void Scenes::setUpdater(UpdaterControls* updater)
{
    m_updater = updater;
    // Commands exist only after the dashboard was made; when the updater is set earlier, it is
    // taken from m_updater at that point.
    if (m_commands)
        m_commands->setUpdater(updater);
}

QWidget* Scenes::makeDashboard(QWidget* window)
{
    // The callbacks open scenes through this object, post a refresh through the model's
    // notification center and open links with the desktop's URL handler.
    auto* commands = new DashboardCommands(*m_model, m_updater, *m_notices,
                                           {
                                               [this] { open(Scene::dashboard); },
                                               [this] { open(Scene::settings); },
                                               [this] { open(Scene::feedback); },
                                               [model = m_model] { post(Signal::refresh, *model->surroundings().notifications); },
                                               [](const QUrl& url) { QDesktopServices::openUrl(url); },
                                           },
                                           window);
    m_commands = commands;
    const SystemRoot root = SystemRoot::fromEnvironment();
    DashboardWindow::Parts parts {
        [root, analytics = m_analytics](AppModel& model) {
            return std::make_unique<DashboardController>(
                model, DashboardController::forApplication(model, root, analytics, *model.surroundings().notifications));
        },
        [root, model = m_model] { return DashboardPageHost::Surroundings::forApplication(*model, root); },
    };
    auto* dashboard = new DashboardWindow(*m_model, *m_notices, *commands, std::move(parts), {}, window);
    // Until the user has been welcomed, the window opens with the welcome sheet over it.
    dashboard->setWelcomeSheet(
        [](AppModel& model, QWindow* over) -> QWindow* { return WelcomeSheet::presentIfNeeded(&model, over); });
    return dashboard;
}

// Makes the window on its first use. After that it shows it, clears only the minimized state bit,
// raises it and gives it focus, so the same call both opens a window and brings it forward.
void Scenes::open(Scene scene)
{
    QWidget* window = this->window(scene);
    if (!window)
        window = make(scene);
    window->show();
    window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->raise();
    window->activateWindow();
}

} // namespace quillmere
