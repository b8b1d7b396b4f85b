#pragma once

#include "AppIcons.h"
#include "AvailableUpdate.h"
#include "BackgroundItemsService.h"
#include "BackgroundItemsWorker.h"
#include "DashboardBuilder.h"
#include "DashboardPage.h"
#include "DashboardSchemeSource.h"
#include "DashboardSection.h"

#include "QuillmereCore/CurrentReading.h"
#include "QuillmereCore/Settings.h"

#include <QElapsedTimer>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace quillmere {

class AnalyticsClient;
class AppModel;
class NotificationCenter;
class SystemRoot;

// What the controller asks of its page builder: one build of the pages for a
// reading, done called afterwards on the main thread. It never asks for a
// second build before the first is done. DashboardBuilder in the application.
class DashboardPageBuilder {
public:
    virtual ~DashboardPageBuilder() = default;
    virtual void build(const CurrentReading& reading, std::function<void(DashboardBuilder::Outcome)> done) = 0;
};

// The state behind one dashboard window: the built pages or why there are
// none, the section shown, and when the pages are built again. It is the one
// way native code runs script in the page, and what the dashboard's scheme
// answers from. Lives on the main thread, as long as its window.
//
// What the web view side does with it:
// - setPage() with the page once the web view exists (held weakly: the page
//   simply goes away with the view);
// - setPageReady(true) when the main frame has finished loading our page, and
//   setPageReady(false) when the page's content process ended (DashboardBridge
//   ::pageLoaded() and ::pageEnded() do this and the rest of those steps);
// - windowVisibilityChanged() whenever the page's window was exposed, hidden,
//   minimised or restored;
// - readingChanged() on every change of the model's reading count, rebuild()
//   when the window's content is first shown, languageChanged() when the
//   settings' language changes, run() for the menu commands' scripts, and
//   setSection() from the sidebar and the section commands.
class DashboardController : public QObject, public DashboardSchemeSource {
    Q_OBJECT

public:
    // Shown in every language when the page's template cannot be read.
    static constexpr const char* missingTemplate = "Dashboard/dashboard-template.html is missing from the app";

    // What the controller is made with besides the model.
    struct Surroundings {
        // The bundle resources' "Dashboard" folder; none without resources.
        std::optional<QString> assets;
        // Makes the page builder for the history database and the template's text.
        std::function<std::unique_ptr<DashboardPageBuilder>(const QString& database, const QString& pageTemplate)>
            makeBuilder;
        // Where the pictures of apps look for installed apps.
        QStringList applicationFolders = AppIcons::defaultApplicationFolders();
        // Makes the background-items service for the history database.
        std::function<std::unique_ptr<BackgroundItemsService>(const QString& database)> makeBackground;
        // The usage-analytics client; none counts as never started.
        std::shared_ptr<AnalyticsClient> analytics;
        // The settings as the settings file holds them now.
        std::function<Settings()> storedSettings;
    };

    // The real ones: the bundle's resources, the page builder, the installed
    // apps, the user's background items on the machine under root, the
    // settings file of the model's container.
    static Surroundings forApplication(const AppModel& model, const SystemRoot& root,
                                       std::shared_ptr<AnalyticsClient> analytics, NotificationCenter& center);

    // Reads the template once; without it there is no builder, ever, and the
    // failure is missingTemplate. Opens the icons' connection to the history
    // database (none when it cannot be opened). Starts watching the model's
    // update offer. The model outlives the controller.
    DashboardController(AppModel& model, Surroundings surroundings, QObject* parent = nullptr);
    ~DashboardController() override;

    AppModel& model() const { return m_model; }
    AppIcons& appIcons() { return *m_icons; }
    BackgroundItemsWorker& background() { return *m_background; }

    // DashboardSchemeSource: what the scheme answers from.
    std::optional<QString> assets() const override { return m_assets; }
    std::shared_ptr<const DashboardPages> pages() const override { return m_pages; }
    AppIconSource& icons() override { return *m_icons; }

    // Why the dashboard cannot be shown; none while it can.
    const std::optional<QString>& failure() const { return m_failure; }

    DashboardSection section() const { return m_section; }
    // A section chosen natively (sidebar, menu command): counts the page and
    // tells the page to show its tab. The same section again does nothing.
    void setSection(DashboardSection section);

    // The page, held weakly; none until the web view exists.
    void setPage(std::weak_ptr<DashboardPage> page);
    std::shared_ptr<DashboardPage> page() const { return m_page.lock(); }
    // The page has finished loading and its scripts can be called.
    bool pageReady() const { return m_pageReady; }
    void setPageReady(bool ready);
    // A reading arrived while the page was loaded but its window hidden.
    bool isStale() const { return m_stale; }
    bool isBuilding() const { return m_building; }

    // Runs script in the page; dropped without a page. A failure is logged.
    void run(const QString& script);
    // The page's user chose a tab: selects that section without telling the
    // page back. Unknown names and the section already shown are ignored.
    void pageSelected(const QString& name);
    // Counts one view of a page, once per name for the controller's life;
    // sent as "Page.opened" only when the analytics client was started and
    // the settings file says usage is shared.
    void countPage(const QString& name);
    // Offers the model's update to a ready page unless the user dismissed it.
    void offerUpdate();
    // Tells the page the settings' language.
    void languageChanged();
    // A new reading: builds now when the page is not ready yet or its window
    // is visible; else marks the pages stale until the window shows.
    void readingChanged();
    // The page's window may have changed visibility: builds stale pages once it shows.
    void windowVisibilityChanged();
    // Builds the pages from the model's snapshot now, or once more after the
    // build under way: any number of asks during a build become one build,
    // from the snapshot the model holds when it starts. Nothing without a
    // builder or a snapshot.
    void rebuild();

    // The update as the page's appUpdate takes it: {"build": …, "notes": {code: [note…]}}.
    static QString updateJson(const AvailableUpdate& update);

signals:
    void pagesChanged();
    void failureChanged();
    void sectionChanged();

private:
    void startBuild();
    void buildDone(DashboardBuilder::Outcome outcome);
    void setFailure(std::optional<QString> failure);
    void changeSection(DashboardSection section);

    AppModel& m_model;
    std::unique_ptr<AppIcons> m_icons;
    std::unique_ptr<BackgroundItemsWorker> m_background;
    std::optional<QString> m_assets;
    std::unique_ptr<DashboardPageBuilder> m_builder;
    std::shared_ptr<AnalyticsClient> m_analytics;
    std::function<Settings()> m_storedSettings;
    bool m_building = false;
    bool m_buildAgain = false;
    bool m_stale = false;
    bool m_syncingFromPage = false;
    std::weak_ptr<DashboardPage> m_page;
    bool m_pageReady = false;
    std::shared_ptr<const DashboardPages> m_pages;
    std::optional<QString> m_failure;
    DashboardSection m_section = DashboardSection::now;
    QSet<QString> m_pagesCounted;
    QElapsedTimer m_buildStart;
};

} // namespace quillmere
