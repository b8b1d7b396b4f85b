#pragma once

#include "DashboardController.h"
#include "DashboardPageHost.h"
#include "DashboardSection.h"
#include "DashboardWindowModel.h"

#include <QMainWindow>
#include <QPointer>
#include <QTimer>
#include <QWindow>

#include <functional>
#include <memory>

class QDialog;
class QLabel;
class QListWidget;
class QProgressBar;
class QSplitter;
class QStackedWidget;
class QToolButton;

namespace quillmere {

class AppModel;
class DashboardCommands;
class DashboardNotices;

// The dashboard window's content: a sidebar of the seven sections with their
// badges and a settings link, the detail column (the page, the failure text,
// or a progress state), a toolbar with refresh and settings and the status
// line, and the menus of the commands. It follows its top-level window: its
// controller is made when the window is first shown, its page each time the
// window is shown, and the page is taken down when the window is closed, so
// a closed dashboard keeps no web page running.
// Right to left in Arabic. Main thread only.
class DashboardWindow : public QMainWindow {
    Q_OBJECT

public:
    // Opens the welcome flow as a sheet over the window `over` and returns
    // it, or returns none when it opens nothing. Called each time the window
    // is shown while the settings' `welcomed` is false and no sheet is open;
    // the sheet itself sets `welcomed` when it is finished or dismissed.
    using WelcomeSheet = std::function<QWindow*(AppModel& model, QWindow* over)>;

    // What the window makes each time it is opened.
    struct Parts {
        // The window's state for one opening.
        std::function<std::unique_ptr<DashboardController>(AppModel& model)> controller;
        // What the page is shown with, once there are pages.
        std::function<DashboardPageHost::Surroundings()> page;
    };

    // model, notices and commands outlive the window; the clock gives seconds
    // since 1970. Without parts the detail column only ever waits.
    DashboardWindow(AppModel& model, DashboardNotices& notices, DashboardCommands& commands, Parts parts = {},
                    std::function<double()> clock = {}, QWidget* parent = nullptr);
    ~DashboardWindow() override;

    // The hook for the welcome flow. Until it is set no sheet is shown.
    void setWelcomeSheet(WelcomeSheet present);

    // Fits the top-level window whose name holds "dashboard" to its screen's
    // available area, on the next turn of the event loop.
    static void fillScreen();

    // What the window shows, for its tests.
    DashboardSection section() const { return m_section; }
    void setSection(DashboardSection section);
    std::optional<QString> badge(DashboardSection section) const;
    QString status() const;
    DashboardWindowModel::Detail detail() const { return m_detail; }
    QWindow* welcomeSheet() const { return m_welcome; }
    // When the status line is next redrawn on its own; none while no redraw waits.
    std::optional<double> nextStatusRedraw() const;
    // The window's state, made when it is first shown; none before.
    DashboardController* controller() const { return m_controller.get(); }
    // The page while the window is open; none while it is closed.
    DashboardPageHost* pageHost() const { return m_page.get(); }

signals:
    // The section changed, from the sidebar, a command or the page.
    void sectionChanged(quillmere::DashboardSection section);

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildSidebar();
    void buildDetail();
    void buildToolbar();
    void redraw();
    void retranslate();
    void updateDetail();
    // Follows the top-level window this content sits in.
    void attachToTopLevel();
    void windowShown();
    void windowClosed();
    void presentWelcome();
    void scheduleStatusRedraw();

    AppModel& m_model;
    DashboardNotices& m_notices;
    DashboardCommands& m_commands;
    std::function<double()> m_clock;
    WelcomeSheet m_presentWelcome;
    Parts m_parts;
    std::unique_ptr<DashboardController> m_controller;
    std::unique_ptr<DashboardPageHost> m_page;
    // Why the page stopped for good in this opening.
    std::optional<QString> m_pageFailure;
    Language m_language;

    DashboardSection m_section = DashboardSection::now;
    DashboardWindowModel::Detail m_detail = DashboardWindowModel::Detail::waiting;
    QWidget* m_topLevel = nullptr;
    bool m_built = false;
    // Between the window's showing and its closing.
    bool m_open = false;

    QSplitter* m_split = nullptr;
    QWidget* m_sidebar = nullptr;
    QLabel* m_sidebarTitle = nullptr;
    QListWidget* m_sections = nullptr;
    QToolButton* m_sidebarSettings = nullptr;
    QStackedWidget* m_detailStack = nullptr;
    QWidget* m_pageHolder = nullptr;
    QLabel* m_failure = nullptr;
    QProgressBar* m_progress = nullptr;
    QLabel* m_progressLabel = nullptr;
    QAction* m_refresh = nullptr;
    QAction* m_settings = nullptr;
    QLabel* m_status = nullptr;
    QTimer m_statusRedraw;
    std::optional<double> m_statusRedrawAt;
    QPointer<QWindow> m_welcome;
};

} // namespace quillmere
