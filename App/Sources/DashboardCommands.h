#pragma once

#include "DashboardSection.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <functional>
#include <map>

class QAction;
class QMenu;
class QMenuBar;

namespace quillmere {

class AppModel;
class DashboardNotices;
class UpdaterControls;

// The dashboard window's menus: the update check in the application menu;
// open, refresh, export and print in File; the seven sections and the
// sidebar in View; the feedback form and the support page in Help. Each
// evaluation labels them in the settings' language, reads whether the
// updater can check, and stores into the model the three actions that open
// the dashboard, settings and feedback windows. Main thread only.
class DashboardCommands : public QObject {
    Q_OBJECT

public:
    // What the commands do beyond themselves.
    struct Actions {
        // Each opens its window (an open one comes forward) and activates the application.
        std::function<void()> openDashboard;
        std::function<void()> openSettings;
        std::function<void()> openFeedback;
        // Posts the "refresh" signal.
        std::function<void()> postRefresh;
        // Opens an address in the user's default application.
        std::function<void(const QUrl&)> openUrl;
    };

    static inline const QString exportScript = QStringLiteral("window.appExportDay && window.appExportDay()");
    static inline const QString printScript = QStringLiteral("window.appPrint && window.appPrint('day')");
    // The maker's support page, over a secure connection.
    static inline const QUrl supportPage = QUrl(QStringLiteral("https://quillmere.app/support/"));

    // updater may be absent: the update check is then disabled. model and
    // notices outlive the commands. Evaluates once.
    DashboardCommands(AppModel& model, UpdaterControls* updater, DashboardNotices& notices, Actions actions,
                      QObject* parent = nullptr);

    // Labels, enabled state and the model's three open actions, afresh; runs
    // on every change the model publishes and before the application menu opens.
    void evaluate();

    // The updater handed over after the commands were made; none disables the update check.
    void setUpdater(UpdaterControls* updater);

    // The menus in order: application, File, View, Help.
    void addMenus(QMenuBar& bar);

    // The item of a text key ("updates", "open", "refresh", "export", "print",
    // "feedback.menu", "feedback.support", "sidebar") or of a section.
    QAction* action(const QString& key) const;
    QAction* action(DashboardSection section) const;
    // The menus' titles, in the order addMenus places them.
    QList<QMenu*> menus() const { return m_menus; }

signals:
    // The View menu's sidebar item was chosen; visible is the state it asks for.
    void sidebarToggled(bool visible);

private:
    QAction* make(const QString& key, const QKeySequence& shortcut, std::function<void()> trigger);
    void openAndPost(const std::function<void()>& post);

    AppModel& m_model;
    UpdaterControls* m_updater;
    DashboardNotices& m_notices;
    Actions m_actions;
    std::map<QString, QAction*> m_actionsByKey;
    std::map<DashboardSection, QAction*> m_sectionActions;
    QList<QMenu*> m_menus;
};

} // namespace quillmere
