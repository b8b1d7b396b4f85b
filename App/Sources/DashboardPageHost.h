#pragma once

#include "DashboardBridge.h"
#include "DashboardLivePush.h"
#include "DashboardWebView.h"
#include "LiveTimer.h"
#include "MachineFeed.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace quillmere {

class AppModel;
class DashboardController;
class NotificationCenter;
class SystemRoot;

// The dashboard's page as the window shows it: the web view answering the
// scheme from the controller, the script bridge on its page, the controller
// and the bridge reaching the page through the view, and the live push while
// the view lives. Made once the controller holds pages; taking it down stops
// the bridge, the live push and the view, and ends the web engine's page.
// Main thread only.
class DashboardPageHost : public QObject {
    Q_OBJECT

public:
    struct Surroundings {
        DashboardBridge::Surroundings bridge;
        std::shared_ptr<const BatterySource> battery;
        MachineFeed::ReadActivity machineActivity;
        MachineFeed::ReadMemory processMemory;
        // Carries the "live" signal.
        std::shared_ptr<NotificationCenter> notifications;
        // Fires the live push; once a second in the application.
        std::function<std::unique_ptr<LiveTimer>()> liveTimer;
        // The print dialog, the outside opener and the time-outs of the view.
        std::function<DashboardWebView::Options()> viewOptions;
        // Asks where to save comma-separated text, as a sheet of window;
        // chosen gets the file, or none when the user cancelled.
        std::function<void(QWidget* window, const QString& name, std::function<void(std::optional<QString>)> chosen)>
            chooseTextLocation;
        // Seconds since 1970.
        std::function<double()> clock;

        // The machine under root, the model's signal centre, real dialogs.
        static Surroundings forApplication(const AppModel& model, const SystemRoot& root);
    };

    // The view becomes a child of viewParent. The controller outlives the host.
    DashboardPageHost(DashboardController& controller, Surroundings surroundings, QWidget* viewParent);
    ~DashboardPageHost() override;

    DashboardWebView* view() const { return m_view; }
    DashboardBridge& bridge() { return *m_bridge; }
    DashboardLivePush& livePush() { return *m_live; }

    // Ends the live push, the statistics feed and the reloads; nothing more
    // reaches the page from native code but the controller's own scripts.
    void stop();

signals:
    // The page's renderer ended too often: text says so in place of the page.
    void failed(const QString& text);

private:
    class Access;

    DashboardController& m_controller;
    std::unique_ptr<DashboardBridge> m_bridge;
    std::unique_ptr<MachineFeed> m_machine;
    QPointer<DashboardWebView> m_view;
    std::shared_ptr<Access> m_access;
    std::unique_ptr<DashboardLivePush> m_live;
};

} // namespace quillmere
