/*
 * Shows WelcomeView.qml in a QQuickView over a WelcomeViewModel, which becomes the view's child.
 * presentIfNeeded creates, places and shows the sheet only while the settings' welcomed flag is
 * false. The model's finished signal both hides the sheet (finish) and schedules its deletion. A
 * close coming from outside first calls the model's dismiss, which sets welcomed and emits
 * finished, so every way out ends the same way.
 */
#include "WelcomeSheet.h"

#include "AgentService.h"
#include "AppModel.h"
#include "BundleWidgetHost.h"
#include "BusNameOwner.h"
#include "QtDesktop.h"
#include "QmlContent.h"

#include "Platform/Bundle/Bundle.h"
#include "Platform/UserNotifications/DBusUserNotificationCenter.h"

#include <memory>

namespace quillmere {

WelcomeSheet::WelcomeSheet(WelcomeViewModel* view, QWindow* parent)
    : QQuickView(parent)
    , m_view(view)
{
    view->setParent(this);
    setTitle(QStringLiteral("Quillmere"));
    loadQmlContent(*this, QStringLiteral("welcome"), view, QStringLiteral("qrc:/qml/WelcomeView.qml"), "Welcome sheet");
    connect(view, &WelcomeViewModel::finished, this, &WelcomeSheet::finish);
}

WelcomeViewModel::Surroundings WelcomeSheet::applicationSurroundings(const QDBusConnection& bus)
{
    WelcomeViewModel::Surroundings surroundings;
    // The agent's status is asked for afresh on each poll and answered later through done.
    surroundings.agentStatus = [](QObject* context, std::function<void(ServiceStatus)> done) {
        AgentService::forMainBundle().statusLater(context, std::move(done));
    };
    // Followed on the bus rather than asked at every poll: reading it then
    // neither waits on the bus nor starts the service.
    const auto notificationService =
        std::make_shared<BusNameOwner>(QString::fromLatin1(DBusUserNotificationCenter::service), bus);
    // The shared BusNameOwner lives as long as any copy of this lambda.
    surroundings.notificationServiceRunning = [notificationService] { return notificationService->owned(); };
    surroundings.notifications = std::make_shared<DBusUserNotificationCenter>(bus);
    surroundings.widgetHost = std::make_shared<BundleWidgetHost>(Bundle::main(), bus);
    surroundings.openLoginItems = [] { openSettingsPanel(SettingsPanel::startupApplications); };
    surroundings.openNotificationSettings = [] { openSettingsPanel(SettingsPanel::notifications); };
    return surroundings;
}

WelcomeSheet* WelcomeSheet::presentIfNeeded(AppModel* model, QWindow* over, WelcomeViewModel::Surroundings surroundings)
{
    if (!model || model->settings().welcomed)
        return nullptr;
    // The sheet is created without a parent window; the view model becomes its child.
    auto* sheet = new WelcomeSheet(new WelcomeViewModel(model, std::move(surroundings)));
    connect(sheet->view(), &WelcomeViewModel::finished, sheet, &QObject::deleteLater);
    if (over) {
        sheet->setTransientParent(over);
        sheet->setModality(Qt::WindowModal);
        // A sheet hangs from the top of its window, centred.
        const QRect frame = over->geometry();
        // QRect's centre uses its right edge, left + width − 1. For a window at left 100 and 800
        // wide, the centre is 499, so a sheet 400 wide goes to x 299, level with the window's top.
        sheet->setPosition(frame.center().x() - sheet->width() / 2, frame.top());
    }
    sheet->show();
    sheet->requestActivate();
    return sheet;
}

bool WelcomeSheet::event(QEvent* event)
{
    // Closed by the desktop or the user: the flow is over all the same.
    if (event->type() == QEvent::Close && !m_finished)
        m_view->dismiss();
    return QQuickView::event(event);
}

void WelcomeSheet::finish()
{
    // The guard makes a repeated finished signal hide the sheet only once.
    if (m_finished)
        return;
    m_finished = true;
    hide();
}

} // namespace quillmere
