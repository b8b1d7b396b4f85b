#pragma once

#include "AgentKeeper.h"
#include "AppModel.h"
#include "Delivery.h"
#include "QuietUpdateCheck.h"
#include "UpdatePrompt.h"
#include "Updater.h"

#include "Platform/BootClock/BootClock.h"
#include "Platform/SystemRoot/SystemRoot.h"
#include "Telemetry/ProgramTelemetry.h"

#include <QObject>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

namespace quillmere {

class NotificationCenter;
class SignalObservation;
class PopoverViewModel;
class StatusItemController;
class UserNotificationCenter;
class WidgetRefresher;

// Decides at launch what the application runs, and starts it: every service
// once, in one fixed order, kept for the whole run. Without a battery or a
// container it starts nothing; with "--deliver" only the delivery, after
// which the application quits. Lives on the main thread.
class AppDelegate : public QObject {
    Q_OBJECT

public:
    // How the application runs, fixed at launch.
    enum class Mode { delivering, idle, ordinary };

    // arguments are the command line; root is the machine whose battery
    // counts; notifications carries the signals between the programs,
    // userNotifications shows the alerts; model is none when the shared
    // container cannot be found.
    AppDelegate(const QStringList& arguments, const SystemRoot& root, std::shared_ptr<NotificationCenter> notifications,
                std::shared_ptr<UserNotificationCenter> userNotifications, std::unique_ptr<AppModel> model,
                QObject* parent = nullptr);
    ~AppDelegate() override;

    AppModel* model() const { return m_model.get(); }
    bool delivering() const { return m_delivering; }
    bool hasBattery() const { return m_hasBattery; }
    Mode mode() const;

    // The start-up, once the application has finished launching.
    void applicationDidFinishLaunching();
    // A tray application stays when its windows close; only one on a machine
    // without a battery, which shows nothing but the no-battery screen, goes.
    bool shouldTerminateAfterLastWindowClosed() const { return !m_hasBattery; }
    // A second launch or a click on the launcher: opens the dashboard when no
    // window is shown, in the ordinary mode.
    void handleReopen(bool hasVisibleWindows);

    // Created with the delegate, started by the start-up; the menu commands
    // and the settings window use it.
    Updater* updater() const { return m_updater.get(); }
    // None until the launch started the program's telemetry.
    std::shared_ptr<HttpAnalyticsClient> analytics() const { return m_telemetry ? m_telemetry->analytics : nullptr; }
    // The quiet check: at most once an hour, and only when the updater can
    // check now; its answer reaches the model's update offer. now is seconds
    // since 1970.
    void checkForUpdateQuietly(double now);

private:
    void deliverAndQuit(const Delivery& delivery);
    void startAgentKeeper();
    void startUpdater();
    void deliverOnceWelcomed(const Delivery& delivery);
    void observeSignals(const Delivery& delivery);
    void followWindows();
    void showPopoverContent();
    bool eventFilter(QObject* watched, QEvent* event) override;

    SystemRoot m_root;
    std::shared_ptr<NotificationCenter> m_notifications;
    std::shared_ptr<UserNotificationCenter> m_userNotifications;
    std::unique_ptr<AppModel> m_model;
    bool m_delivering;
    bool m_hasBattery;
    std::optional<ProgramTelemetry> m_telemetry;
    UpdatePrompt m_updatePrompt;
    std::unique_ptr<Updater> m_updater;
    QuietUpdateCheck m_quietCheck;
    std::unique_ptr<BootClockTimer> m_quitTimer;
    std::unique_ptr<AgentKeeper> m_agentKeeper;
    // The popup shows the content's model: the model outlives the item.
    std::unique_ptr<PopoverViewModel> m_popoverContent;
    std::unique_ptr<StatusItemController> m_statusItem;
    std::unique_ptr<WidgetRefresher> m_widgetRefresher;
    std::vector<std::unique_ptr<SignalObservation>> m_observations;
    bool m_followingWindows = false;
};

// Whether one of the application's titled windows is shown and not minimised.
bool hasVisibleWindows();

} // namespace quillmere
