/*
 * Backs the welcome flow's QML across two pages, the features and the set-up steps, with texts in
 * the settings' language. Each step's control is built from the agent's status, the notification
 * permission and the widget host's state. While page 1 is shown, a timer calls refresh every
 * pollInterval. refresh reads the agent (asynchronously), the widget host and the notification
 * service, and each change emits stepsChanged so the QML rebuilds stepList. Controls name actions
 * that the QML passes back through perform. start and dismiss both set welcomed and emit finished.
 */
#include "WelcomeViewModel.h"

#include "AppLog.h"
#include "ApplicationIconItem.h"
#include "AppModel.h"
#include "PopoverViewModel.h"
#include "WidgetHostProgram.h"

#include "Platform/Process/LaunchError.h"
#include "Platform/UserNotifications/UserNotificationCenter.h"
#include "QuillmereStorage/BatteryStore.h"

#include <QGuiApplication>

namespace quillmere {
namespace {

QVariantMap controlMap(const WelcomeViewModel::Control& control, const Strings& text)
{
    // The word for the kind is picked from kinds by Kind's integer value. An empty key gives empty
    // text instead of a lookup.
    static const char* const kinds[] = {"none", "done", "button"};
    return {{QStringLiteral("kind"), QString::fromLatin1(kinds[int(control.kind)])},
            {QStringLiteral("text"), control.key.isEmpty() ? QString() : text(control.key)},
            {QStringLiteral("action"), control.action}};
}

WelcomeViewModel::Control doneLabel(const char* key)
{
    return {WelcomeViewModel::Control::Kind::done, QString::fromLatin1(key), {}};
}

WelcomeViewModel::Control button(const char* key, const char* action)
{
    return {WelcomeViewModel::Control::Kind::button, QString::fromLatin1(key), QString::fromLatin1(action)};
}

} // namespace

const std::vector<WelcomeViewModel::Feature>& WelcomeViewModel::features()
{
    // The list is built once; its order decides each feature's entrance delay in featureList.
    static const std::vector<Feature> list {
        {QStringLiteral("bolt.fill"), IconTile::Tone::green, QStringLiteral("welcome.f.apps")},
        {QStringLiteral("moon.fill"), IconTile::Tone::indigo, QStringLiteral("welcome.f.sleep")},
        {QStringLiteral("heart.fill"), IconTile::Tone::pink, QStringLiteral("welcome.f.health")},
        {QStringLiteral("speedometer"), IconTile::Tone::blue, QStringLiteral("welcome.f.perf")},
    };
    return list;
}

WelcomeViewModel::WelcomeViewModel(AppModel* model, Surroundings surroundings, QObject* parent)
    : QObject(parent)
    , m_model(model)
    , m_surroundings(std::move(surroundings))
    , m_theme(new Theme(Theme::isDark(QGuiApplication::palette()), this))
{
    // The agent and the widget are read once here, so the first page already has their states. The
    // timer only starts when page 1 is shown.
    registerViewTypes();
    readAgent();
    pollWidget();
    m_poll.setTimerType(Qt::PreciseTimer);
    m_poll.setInterval(m_surroundings.pollInterval);
    connect(&m_poll, &QTimer::timeout, this, &WelcomeViewModel::refresh);
    if (model) {
        // Language and placement both come from settings, so any settings change refreshes every
        // text-derived property.
        connect(model, &AppModel::settingsChanged, this, [this] {
            emit textChanged();
            emit stepsChanged();
            emit placementChanged();
            emit historyChanged();
        });
    }
}

WelcomeViewModel::~WelcomeViewModel() = default;

void WelcomeViewModel::registerViewTypes()
{
    PopoverViewModel::registerViewTypes();
    ApplicationIconItem::registerType();
}

std::optional<WelcomeViewModel::History> WelcomeViewModel::loadHistory(const SharedContainer& container)
{
    // Every failure while opening or reading the store leads to "no history line" rather than an
    // error in the flow.
    try {
        // A connection of its own, closed when the store goes at the end of the call.
        const std::shared_ptr<BatteryStore> store = BatteryStore::open(container.database());
        const std::optional<std::int64_t> earliest = store->firstReadingTime(false);
        const std::optional<std::int64_t> measured = store->firstReadingTime(true);
        // A line exists only when the reading asked with false comes strictly before the one asked
        // with true: 100 and 500 give History {100, …}, while 500 and 500 give none.
        if (!earliest || !measured || *earliest >= *measured)
            return std::nullopt;
        bool legacy = false;
        try {
            legacy = store->meta(MetaKey::legacyImport).has_value();
        } catch (const std::exception&) {
            // An unreadable mark only loses the word on where the history came from.
        }
        return History {*earliest, legacy};
    } catch (const std::exception&) {
        // No line then: the flow goes on without it.
        return std::nullopt;
    }
}

WelcomeViewModel::Place WelcomeViewModel::place(const Settings& settings)
{
    // With the Dock off, the place is menuBar whatever the menu bar setting says. Dock on with the
    // menu bar off gives dock.
    if (!settings.showInDock())
        return Place::menuBar;
    return settings.showInMenuBar() ? Place::both : Place::dock;
}

void WelcomeViewModel::apply(Place place, Settings& settings)
{
    // The one that stays on first: turning one of the pair off turns the other on.
    if (place == Place::menuBar) {
        settings.setShowInMenuBar(true);
        settings.setShowInDock(false);
    } else {
        settings.setShowInDock(true);
        settings.setShowInMenuBar(place == Place::both);
    }
}

WelcomeViewModel::Control WelcomeViewModel::agentControl(ServiceStatus status)
{
    // Any status other than enabled offers the approve button.
    if (status == ServiceStatus::enabled)
        return doneLabel("welcome.agent.on");
    return button("welcome.agent.approve", "approveAgent");
}

WelcomeViewModel::Control WelcomeViewModel::notificationControl(NotificationPermission permission)
{
    switch (permission) {
    case NotificationPermission::authorized:
    case NotificationPermission::provisional:
        return doneLabel("welcome.notify.on");
    case NotificationPermission::denied:
        return button("welcome.notify.denied", "openNotificationSettings");
    case NotificationPermission::notDetermined:
    case NotificationPermission::ephemeral:
        break;
    }
    // notDetermined and ephemeral fall through to here and get the allow button.
    return button("welcome.notify.allow", "allowNotifications");
}

WelcomeViewModel::Control WelcomeViewModel::widgetControl(WidgetState state)
{
    switch (state) {
    case WidgetState::missing:
        // A widget host that is missing gets an empty Control, with no key and no action.
        return {};
    case WidgetState::running:
        return doneLabel("welcome.widget.on");
    case WidgetState::stopped:
    case WidgetState::failed:
        break;
    }
    return button("welcome.widget.show", "showWidget");
}

QString WelcomeViewModel::widgetBodyKey(WidgetState state)
{
    switch (state) {
    case WidgetState::missing:
        return QStringLiteral("welcome.widget.missing");
    case WidgetState::failed:
        return QStringLiteral("welcome.widget.failed");
    case WidgetState::stopped:
    case WidgetState::running:
        break;
    }
    return QStringLiteral("welcome.widget.where");
}

WelcomeViewModel::NotificationPermission WelcomeViewModel::permissionFromService(bool running)
{
    // Only whether the service runs is known here, so polling yields authorized or notDetermined
    // and never denied.
    return running ? NotificationPermission::authorized : NotificationPermission::notDetermined;
}

Strings WelcomeViewModel::text() const
{
    return Strings(m_model ? m_model->settings().language : Language::english);
}

bool WelcomeViewModel::rightToLeft() const
{
    return text().rightToLeft();
}

Theme* WelcomeViewModel::theme() const
{
    return m_theme;
}

std::vector<WelcomeViewModel::Step> WelcomeViewModel::steps() const
{
    return {
        {QStringLiteral("waveform.path.ecg"), IconTile::Tone::green, QStringLiteral("welcome.agent"),
         QStringLiteral("welcome.agent.body"), agentControl(m_agent)},
        {QStringLiteral("bell.badge.fill"), IconTile::Tone::red, QStringLiteral("welcome.notify"),
         QStringLiteral("welcome.notify.body"), notificationControl(m_notifications)},
        {QStringLiteral("menubar.rectangle"), IconTile::Tone::gray, QStringLiteral("welcome.place"),
         QStringLiteral("welcome.place.body"), {}},
        {QStringLiteral("square.grid.2x2.fill"), IconTile::Tone::blue, QStringLiteral("welcome.widget"),
         widgetBodyKey(m_widget), widgetControl(m_widget)},
    };
}

QString WelcomeViewModel::historyLine() const
{
    if (!m_history)
        return {};
    const Strings strings = text();
    // The history is read once per showing of page 1 (see setPage), so the day only changes when
    // the page is shown again.
    const QString day = strings.date(double(m_history->since), Strings::DateStyle::longForm,
                                     Strings::TimeStyle::omitted, m_surroundings.timeZone);
    // The day goes in as it is written, whatever it holds.
    QString line = strings(m_history->legacy ? QStringLiteral("welcome.history.legacy")
                                             : QStringLiteral("welcome.history.log"));
    // Only the first "%@" is replaced; a text without one is returned unchanged.
    const qsizetype at = line.indexOf(QLatin1String("%@"));
    if (at >= 0)
        line.replace(at, 2, day);
    return line;
}

bool WelcomeViewModel::polling() const
{
    return m_poll.isActive();
}

QVariantMap WelcomeViewModel::texts() const
{
    const Strings strings = text();
    QVariantMap map;
    for (const char* key : {"title", "tagline", "privacy", "next", "setup", "sub", "back", "start"})
        map.insert(QString::fromLatin1(key), strings(QStringLiteral("welcome.") + QString::fromLatin1(key)));
    return map;
}

QVariantList WelcomeViewModel::featureList() const
{
    const Strings strings = text();
    QVariantList list;
    int index = 0;
    for (const Feature& feature : features()) {
        list << QVariantMap {{QStringLiteral("symbol"), feature.symbol},
                             {QStringLiteral("tone"), IconTile::rawWord(feature.tone)},
                             {QStringLiteral("key"), feature.key},
                             {QStringLiteral("title"), strings(feature.key + QStringLiteral(".title"))},
                             {QStringLiteral("body"), strings(feature.key + QStringLiteral(".body"))},
                             {QStringLiteral("delay"), featureDelay + featureStagger * index++}};
    }
    return list;
}

QVariantList WelcomeViewModel::stepList() const
{
    const Strings strings = text();
    QVariantList list;
    for (const Step& step : steps()) {
        list << QVariantMap {{QStringLiteral("symbol"), step.symbol},
                             {QStringLiteral("tone"), IconTile::rawWord(step.tone)},
                             {QStringLiteral("key"), step.key},
                             {QStringLiteral("title"), strings(step.key + QStringLiteral(".title"))},
                             {QStringLiteral("body"), strings(step.bodyKey)},
                             {QStringLiteral("control"), controlMap(step.control, strings)}};
    }
    return list;
}

QStringList WelcomeViewModel::placements() const
{
    const Strings strings = text();
    // "Dock" reads the same in every language.
    return {strings(QStringLiteral("s.placement.menubar")), QStringLiteral("Dock"), strings(QStringLiteral("s.both"))};
}

int WelcomeViewModel::placementIndex() const
{
    // The index is Place's integer value, which setPlacement turns back into a Place.
    return m_model ? int(place(m_model->settings())) : int(Place::menuBar);
}

QVariantMap WelcomeViewModel::layout() const
{
    return {{QStringLiteral("width"), width},
            {QStringLiteral("featureDuration"), featureDuration},
            {QStringLiteral("pageDuration"), 250},
            {QStringLiteral("entranceDuration"), 600},
            {QStringLiteral("done"), IconTile::base(IconTile::Tone::green)}};
}

void WelcomeViewModel::appear()
{
    // Only the first call emits appearedChanged.
    if (m_appeared)
        return;
    m_appeared = true;
    emit appearedChanged();
}

void WelcomeViewModel::next()
{
    setPage(1);
}

void WelcomeViewModel::back()
{
    setPage(0);
}

void WelcomeViewModel::setPage(int page)
{
    // Showing the same page again returns early, so the history is not read again and polling is
    // not restarted.
    if (page == m_page)
        return;
    m_page = page;
    // Page 0 stops polling; any other page reads the history and starts polling.
    if (m_page == 0) {
        m_poll.stop();
    } else {
        // Read once per showing of the page, never in the loop.
        const std::optional<History> history = m_model ? loadHistory(m_model->container()) : std::nullopt;
        if (history != m_history) {
            m_history = history;
            emit historyChanged();
        }
        // refresh runs before the timer starts, so states are current at once rather than one
        // interval later.
        refresh();
        m_poll.start();
    }
    emit pageChanged();
}

void WelcomeViewModel::start()
{
    setWelcomed();
}

void WelcomeViewModel::dismiss()
{
    setWelcomed();
}

void WelcomeViewModel::setWelcomed()
{
    // Polling stops first, so no refresh runs after the flow has ended. finished is emitted even
    // without a model.
    m_poll.stop();
    if (m_model)
        m_model->update([](Settings& settings) { settings.welcomed = true; });
    emit finished();
}

void WelcomeViewModel::setPlacement(int index)
{
    // Indices outside menuBar through both are ignored.
    if (!m_model || index < int(Place::menuBar) || index > int(Place::both))
        return;
    m_model->update([index](Settings& settings) { apply(Place(index), settings); });
}

void WelcomeViewModel::refresh()
{
    readAgent();
    pollWidget();
    // The notification permission is only updated when a way to read the service was given.
    if (m_surroundings.notificationServiceRunning)
        setNotifications(permissionFromService(m_surroundings.notificationServiceRunning()));
}

void WelcomeViewModel::readAgent()
{
    // m_readingAgent allows only one request at a time; timer ticks that come while one is
    // outstanding are skipped.
    if (!m_surroundings.agentStatus || m_readingAgent)
        return;
    m_readingAgent = true;
    m_surroundings.agentStatus(this, [this](ServiceStatus agent) {
        m_readingAgent = false;
        if (agent == m_agent)
            return;
        m_agent = agent;
        emit stepsChanged();
    });
}

void WelcomeViewModel::setNotifications(NotificationPermission permission)
{
    if (permission == m_notifications)
        return;
    m_notifications = permission;
    emit stepsChanged();
}

void WelcomeViewModel::pollWidget()
{
    WidgetState state = WidgetState::missing;
    // The state is missing when there is no host or it is not installed. It is failed only when
    // the last start threw and the host is not running.
    if (const auto& host = m_surroundings.widgetHost; host && host->installed()) {
        if (host->isRunning())
            state = WidgetState::running;
        else
            state = m_widgetStartFailed ? WidgetState::failed : WidgetState::stopped;
    }
    if (state != m_widget) {
        m_widget = state;
        emit stepsChanged();
    }
}

void WelcomeViewModel::approveAgent()
{
    if (m_surroundings.openLoginItems)
        m_surroundings.openLoginItems();
}

void WelcomeViewModel::allowNotifications()
{
    // The answer is whatever the next reading of the permission says.
    if (!m_surroundings.notifications)
        return;
    // The answer may arrive after this model is gone; the QPointer then makes the callback do
    // nothing.
    QPointer<WelcomeViewModel> self(this);
    m_surroundings.notifications->requestAuthorization([self](bool, const std::optional<QString>&) {
        if (self)
            self->refresh();
    });
}

void WelcomeViewModel::openNotificationSettings()
{
    if (m_surroundings.openNotificationSettings)
        m_surroundings.openNotificationSettings();
}

void WelcomeViewModel::showWidget()
{
    const auto& host = m_surroundings.widgetHost;
    if (!host)
        return;
    try {
        host->start();
        // A successful start clears a failure left by an earlier attempt.
        m_widgetStartFailed = false;
    } catch (const LaunchError& error) {
        qCWarning(appLog(), "Widget host: %s", error.what());
        m_widgetStartFailed = true;
    }
    // The widget is read at once, so the step shows the result without waiting for the next tick.
    pollWidget();
}

bool WelcomeViewModel::perform(const QString& action)
{
    // These names match the actions that button() puts into the controls.
    static const std::pair<const char*, void (WelcomeViewModel::*)()> actions[] = {
        {"approveAgent", &WelcomeViewModel::approveAgent},
        {"allowNotifications", &WelcomeViewModel::allowNotifications},
        {"openNotificationSettings", &WelcomeViewModel::openNotificationSettings},
        {"showWidget", &WelcomeViewModel::showWidget},
    };
    for (const auto& [name, slot] : actions) {
        if (action == QLatin1String(name)) {
            (this->*slot)();
            return true;
        }
    }
    // An unknown name runs nothing and returns false.
    return false;
}

} // namespace quillmere
