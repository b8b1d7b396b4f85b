#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>

namespace quillmere {

class AnalyticsClient;
class AppModel;
class DashboardCommands;
class DashboardNotices;
class UpdaterControls;

// What the dashboard window shows, decided each time its content is built.
enum class DashboardContent {
    // The application only delivers and quits.
    empty,
    noBattery,
    dashboard,
    // "The shared container is unavailable".
    containerUnavailable,
};

// First match wins: delivering, then no battery, then a model, else the
// container failure.
DashboardContent dashboardContent(bool delivering, bool hasBattery, bool hasModel);

inline const QString containerUnavailableText = QStringLiteral("The shared container is unavailable");

// The application's three windows: the dashboard ("Quillmere"), the feedback
// window ("Report a Problem") and the settings window. Each is made when it
// is first opened and kept for the run; closing hides it.
class Scenes {
public:
    enum class Scene { dashboard, feedback, settings };

    Scenes(AppModel* model, bool delivering, bool hasBattery);
    ~Scenes();
    Scenes(const Scenes&) = delete;
    Scenes& operator=(const Scenes&) = delete;

    // Shows the scene's window and brings it to the front.
    void open(Scene scene);
    // The scene's window when it was made; none before.
    QWidget* window(Scene scene) const;
    // Handed to the settings window made after it is set and to the menu
    // commands; none while the application runs without an updater.
    void setUpdater(UpdaterControls* updater);
    // Counts the dashboard's page views once it is set and started; none
    // counts as never started.
    void setAnalytics(std::shared_ptr<AnalyticsClient> analytics) { m_analytics = std::move(analytics); }

private:
    QWidget* make(Scene scene);
    // The dashboard's content with its menus, inside window.
    QWidget* makeDashboard(QWidget* window);

    AppModel* m_model;
    bool m_delivering;
    bool m_hasBattery;
    UpdaterControls* m_updater = nullptr;
    std::shared_ptr<AnalyticsClient> m_analytics;
    // From the menu commands to an open dashboard window.
    std::unique_ptr<DashboardNotices> m_notices;
    QPointer<DashboardCommands> m_commands;
    QPointer<QWidget> m_dashboard;
    QPointer<QWidget> m_feedback;
    QPointer<QWidget> m_settings;
};

} // namespace quillmere
