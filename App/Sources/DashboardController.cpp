/*
 * Drives the dashboard page. It owns the page builder, the app icons and the background items
 * worker, keeps the current section in step with the page, and sends the page scripts for data,
 * section, language and update offers. forApplication assembles the surroundings. The constructor
 * makes a builder only when the template reads whole as UTF-8, and otherwise records the
 * missing-template failure. Builds run one at a time: rebuild starts one or marks another as
 * wanted, and buildDone chains it from the model's latest snapshot. Scripts reach the page only
 * while the weak pointer still holds it, and a reading change while the window is hidden only
 * marks the pages stale.
 */
#include "DashboardController.h"

#include "AppModel.h"

#include "Platform/Bundle/Bundle.h"
#include "Platform/SystemRoot/SystemRoot.h"
#include "QuillmereCore/Logger.h"
#include "QuillmereCore/SettingsStore.h"
#include "QuillmereHardware/LaunchdBackgroundItems.h"
#include "Telemetry/AnalyticsClient.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QStringDecoder>
#include <QTimeZone>

#include <nlohmann/json.hpp>

#include <utility>

namespace quillmere {

namespace {

const QLoggingCategory& dashboardLog()
{
    return Logger::quillmere(LogCategory::dashboard);
}

// The application's page builder behind the controller's narrow view of it.
class ApplicationPageBuilder final : public DashboardPageBuilder {
public:
    // The machine's name and setup date are read once, when the builder is made.
    ApplicationPageBuilder(const QString& database, const QString& pageTemplate, const SystemRoot& root)
        : m_builder(database, pageTemplate, DashboardBuilder::Machine::read(root))
    {
    }
    void build(const CurrentReading& reading, std::function<void(DashboardBuilder::Outcome)> done) override
    {
        m_builder.build(reading, std::move(done));
    }

private:
    DashboardBuilder m_builder;
};

// The template as text, read once; none when it cannot be read whole.
std::optional<QString> readPageTemplate(const QString& assets)
{
    // The template sits under the asset folder by a fixed name. Any failure to open, read or
    // decode gives none, which the constructor turns into the missing-template failure.
    QFile file(assets + QLatin1Char('/') + QLatin1String(DashboardPages::templateName));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8(bytes);
    // Text that is no UTF-8 cannot be the page.
    if (utf8.hasError())
        return std::nullopt;
    return text;
}

QString dashboardDatabase(const AppModel& model)
{
    return model.container().database();
}

} // namespace

// If the resources path is no directory, assets stays empty, so no template is read and the
// controller starts in failure.
DashboardController::Surroundings DashboardController::forApplication(const AppModel& model, const SystemRoot& root,
                                                                      std::shared_ptr<AnalyticsClient> analytics,
                                                                      NotificationCenter& center)
{
    Surroundings surroundings;
    const QString resources = Bundle::main().resourcesPath();
    if (QFileInfo(resources).isDir())
        surroundings.assets = resources + QLatin1Char('/') + QLatin1String(DashboardPages::assetFolder);
    // root is captured by copy, so builders can still be made after this function returns.
    surroundings.makeBuilder = [root](const QString& database, const QString& pageTemplate) {
        return std::make_unique<ApplicationPageBuilder>(database, pageTemplate, root);
    };
    surroundings.makeBackground = [root](const QString& database) {
        // The clock is given as seconds since 1970 with millisecond fractions, and the time zone
        // is the system's at the moment the service is made.
        return std::make_unique<BackgroundItemsService>(
            std::make_shared<LaunchdBackgroundItems>(LaunchdBackgroundItems::forCurrentUser(root)), database,
            QTimeZone::systemTimeZone(), [] { return double(QDateTime::currentMSecsSinceEpoch()) / 1000; },
            QDir::homePath());
    };
    surroundings.analytics = std::move(analytics);
    // The settings file as it stands, not the model's copy: another writer
    // may have turned sharing off since.
    auto store = std::make_shared<SettingsStore>(model.container(), center);
    // The store is shared by the callback, and each call loads it again.
    surroundings.storedSettings = [store] { return store->load(); };
    return surroundings;
}

DashboardController::DashboardController(AppModel& model, Surroundings surroundings, QObject* parent)
    : QObject(parent)
    , m_model(model)
    , m_assets(std::move(surroundings.assets))
    , m_analytics(std::move(surroundings.analytics))
    , m_storedSettings(std::move(surroundings.storedSettings))
{
    const QString database = dashboardDatabase(model);
    m_icons = std::make_unique<AppIcons>(database, surroundings.applicationFolders);
    // makeBackground is required; an empty makeBuilder only leaves the controller without a
    // builder.
    Q_ASSERT(surroundings.makeBackground);
    m_background = std::make_unique<BackgroundItemsWorker>(surroundings.makeBackground(database));

    std::optional<QString> pageTemplate;
    if (m_assets)
        pageTemplate = readPageTemplate(*m_assets);
    if (pageTemplate && surroundings.makeBuilder)
        m_builder = surroundings.makeBuilder(database, *pageTemplate);
    // Every missing step ends here with the same failure text: no assets, an unreadable template,
    // no makeBuilder, or a null result from it.
    if (!m_builder)
        m_failure = QString::fromLatin1(missingTemplate);

    // Only later offers: the page is told of the present one once it has loaded.
    connect(&m_model, &AppModel::availableUpdateChanged, this, &DashboardController::offerUpdate,
            Qt::QueuedConnection);
}

DashboardController::~DashboardController() = default;

void DashboardController::setSection(DashboardSection section)
{
    changeSection(section);
}

void DashboardController::changeSection(DashboardSection section)
{
    // The same section again sends no count, script or signal.
    if (section == m_section)
        return;
    m_section = section;
    const QString name = DashboardSections::rawWord(section);
    countPage(name);
    // When the page itself chose the section, it is not told back; only the signal goes out.
    if (!m_syncingFromPage)
        run(QStringLiteral("window.appSelectTab && window.appSelectTab('") + name + QStringLiteral("')"));
    emit sectionChanged();
}

void DashboardController::setPage(std::weak_ptr<DashboardPage> page)
{
    m_page = std::move(page);
}

void DashboardController::setPageReady(bool ready)
{
    m_pageReady = ready;
}

void DashboardController::run(const QString& script)
{
    // A page that is gone or was never set drops the script. Errors arrive only through the
    // callback, which logs them.
    const std::shared_ptr<DashboardPage> page = m_page.lock();
    if (!page)
        return;
    page->runScript(script, [](const QString& error) {
        qCCritical(dashboardLog(), "Page script failed: %s", qUtf8Printable(error));
    });
}

void DashboardController::pageSelected(const QString& name)
{
    const std::optional<DashboardSection> section = DashboardSections::fromRawWord(name);
    // Unknown words from the page are ignored.
    if (!section || *section == m_section)
        return;
    // The flag lasts only for this synchronous call, so changeSection does not send the choice
    // back to the page it came from.
    m_syncingFromPage = true;
    changeSection(*section);
    m_syncingFromPage = false;
}

void DashboardController::countPage(const QString& name)
{
    // Each name is marked before the checks, so it is considered once per controller. A page first
    // opened while sharing is off is never sent later.
    if (m_pagesCounted.contains(name))
        return;
    m_pagesCounted.insert(name);
    if (!m_analytics || !m_analytics->isStarted() || !m_storedSettings)
        return;
    if (!m_storedSettings().shareUsage)
        return;
    m_analytics->send(QStringLiteral("Page.opened"), {{QStringLiteral("page"), name}});
}

QString DashboardController::updateJson(const AvailableUpdate& update)
{
    // ordered_json keeps build before notes, for example {"build":"42","notes":{"en":["Faster"]}}.
    nlohmann::ordered_json notes = nlohmann::ordered_json::object();
    for (const auto& [code, items] : update.notes) {
        nlohmann::ordered_json list = nlohmann::ordered_json::array();
        for (const QString& item : items)
            list.push_back(item.toStdString());
        notes[code.toStdString()] = std::move(list);
    }
    const nlohmann::ordered_json offer {{"build", update.build.toStdString()}, {"notes", std::move(notes)}};
    // Text that is no valid UTF-8 is written with replacement characters
    // rather than failing; "<" never reaches the page as itself.
    QString json = QString::fromStdString(offer.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
    return json.replace(QLatin1Char('<'), QStringLiteral("\\u003c"));
}

void DashboardController::offerUpdate()
{
    const std::optional<AvailableUpdate>& update = m_model.availableUpdate();
    // An offer waits until the page has loaded, and is skipped for a build the user dismissed.
    if (!m_pageReady || !update || m_model.dismissedUpdates.contains(update->build))
        return;
    run(QStringLiteral("window.appUpdate && window.appUpdate(") + updateJson(*update) + QLatin1Char(')'));
}

void DashboardController::languageChanged()
{
    // Every language but English is sent as "ar".
    const QString code =
        m_model.settings().language == Language::english ? QStringLiteral("en") : QStringLiteral("ar");
    run(QStringLiteral("window.appSetLanguage && window.appSetLanguage('") + code + QStringLiteral("')"));
}

void DashboardController::readingChanged()
{
    // Before the page is ready, a build always runs, so pages exist by the time it loads. After
    // that, only a visible window rebuilds at once.
    if (!m_pageReady) {
        rebuild();
        return;
    }
    const std::shared_ptr<DashboardPage> page = m_page.lock();
    if (page && page->isWindowVisible()) {
        rebuild();
        return;
    }
    m_stale = true;
}

void DashboardController::windowVisibilityChanged()
{
    const std::shared_ptr<DashboardPage> page = m_page.lock();
    // The deferred build needs a stale mark and a live, visible page; the mark is cleared before
    // it starts.
    if (!m_stale || !page || !page->isWindowVisible())
        return;
    m_stale = false;
    rebuild();
}

void DashboardController::rebuild()
{
    // With no builder or no snapshot, nothing is built and no later build is queued.
    if (!m_builder || !m_model.snapshot())
        return;
    // Requests during a build collapse into one flag: ten readings during a build give one more
    // build, not ten.
    if (m_building) {
        m_buildAgain = true;
        return;
    }
    m_building = true;
    startBuild();
}

void DashboardController::startBuild()
{
    m_buildStart.start();
    // The reading is copied at the start, so the build works from this snapshot even if the model
    // moves on.
    const CurrentReading reading = m_model.snapshot()->current;
    // done may run after the controller is destroyed; the QPointer makes it do nothing then.
    QPointer<DashboardController> self(this);
    m_builder->build(reading, [self](DashboardBuilder::Outcome outcome) {
        if (self)
            self->buildDone(std::move(outcome));
    });
}

void DashboardController::buildDone(DashboardBuilder::Outcome outcome)
{
    // A success replaces the pages and clears any failure. A failure keeps the previous pages
    // alongside the error.
    if (outcome.pages) {
        m_pages = std::move(outcome.pages);
        setFailure(std::nullopt);
        qCInfo(dashboardLog(), "Dashboard built in %s s",
               qUtf8Printable(QString::number(double(m_buildStart.elapsed()) / 1000, 'f', 2)));
        emit pagesChanged();
        if (m_pageReady)
            run(QString::fromUtf8(m_pages->dataScript));
    } else {
        setFailure(outcome.failure);
        qCCritical(dashboardLog(), "Dashboard build failed: %s", qUtf8Printable(outcome.failure));
    }

    // The next build starts straight from here with m_building still true, so no other build can
    // start in between.
    if (m_buildAgain && m_model.snapshot()) {
        m_buildAgain = false;
        startBuild();
        return;
    }
    m_buildAgain = false;
    m_building = false;
}

void DashboardController::setFailure(std::optional<QString> failure)
{
    // Equal failures emit nothing, so clearing an absent failure after each success is silent.
    if (failure == m_failure)
        return;
    m_failure = std::move(failure);
    emit failureChanged();
}

} // namespace quillmere
