/*
 * Keeps the settings and the last widget snapshot on the main thread and turns each settings edit
 * into a saved file and desktop effects. The constructor loads both, then follows "recorded" and
 * "settings-changed". Their handlers run on a global queue and pass their work to the main thread
 * through onMainThread, which drops it if the model is gone by then. update is the path for edits:
 * it compares an edited copy with the current settings, publishes and saves it, then applies the
 * dock policy, icon and appearance only for the fields that changed. enableOpenAtLoginOnce stores
 * a defaults mark before switching the login item on, so later starts leave the item alone.
 */
#include "AppModel.h"
#include "AppLog.h"
#include "AppIconArt.h"

#include "QuillmereCore/AtomicFile.h"
#include "QuillmereCore/Logger.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPointer>

namespace quillmere {
AppModel::AppModel(SharedContainer container, Surroundings surroundings, QObject* parent)
    : QObject(parent)
    , m_container(std::move(container))
    , m_surroundings(std::move(surroundings))
    , m_settingsStore(m_container, *m_surroundings.notifications, m_surroundings.locale)
    , m_settings(m_settingsStore.load())
{
    // A failed first read leaves m_snapshot empty, so hasSnapshot stays false until a later
    // "recorded" brings a readable file.
    loadSnapshot();
    // The handlers run on a worker thread and only hand over to the main one,
    // where the model may be gone by then.
    NotificationCenter& center = *m_surroundings.notifications;
    // The handlers capture a QPointer rather than this. It turns null when the model is destroyed,
    // and onMainThread checks it before running the work.
    const QPointer<AppModel> self(this);
    m_observations.push_back(observe(Signal::recorded, center, DispatchQueue::global(), [self] {
        onMainThread(self, [](AppModel& model) {
            model.loadSnapshot();
            // Every signal counts, whether or not its snapshot could be read.
            ++model.m_readingCount;
            emit model.readingCountChanged();
        });
    }));
    // reloadSettings emits only when the file's settings differ from m_settings, so a signal that
    // brings no change emits nothing.
    m_observations.push_back(observe(Signal::settingsChanged, center, DispatchQueue::global(), [self] {
        onMainThread(self, [](AppModel& model) { model.reloadSettings(); });
    }));
}

AppModel::~AppModel() = default;

void AppModel::onMainThread(QPointer<AppModel> model, std::function<void(AppModel&)> work)
{
    // Queued on the application object, which lives on the main thread, so the lambda runs from
    // the main event loop even when posted from a worker. The pointer is tested when the lambda
    // runs, not when it is posted.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [model, work = std::move(work)] {
            // Null here means the model was destroyed between posting and running; the work is
            // then dropped.
            if (model)
                work(*model);
        },
        Qt::QueuedConnection);
}

void AppModel::setAvailableUpdate(std::optional<AvailableUpdate> update)
{
    // Emits on every call, even for the same offer, unlike setSettingsTab.
    m_availableUpdate = std::move(update);
    emit availableUpdateChanged();
}

void AppModel::setSettingsTab(SettingsTab tab)
{
    if (tab == m_settingsTab)
        return;
    m_settingsTab = tab;
    emit settingsTabChanged();
}

void AppModel::loadSnapshot()
{
    try {
        // Only ReadError is caught. On it m_snapshot keeps its previous value and snapshotChanged
        // is not emitted.
        m_snapshot = WidgetSnapshotFile::load(m_container);
        emit snapshotChanged();
    } catch (const WidgetSnapshotFile::ReadError& error) {
        // The figures shown so far stay: a file caught mid-replacement or
        // damaged says nothing about the battery.
        qCCritical(appLog(), "Widget snapshot unreadable: %s", error.what());
    }
}

void AppModel::reloadSettings()
{
    Settings loaded = m_settingsStore.load();
    if (loaded == m_settings)
        return;
    m_settings = std::move(loaded);
    emit settingsChanged();
}

void AppModel::save(const Settings& settings)
{
    try {
        m_settingsStore.save(settings);
    } catch (const FileWriteError& error) {
        qCCritical(appLog(), "Settings save failed: %s", error.what());
    }
}

void AppModel::saveInitialSettings()
{
    // Only the file's existence is checked, so an existing file is never overwritten here,
    // whatever it holds.
    if (!QFileInfo::exists(m_container.settings()))
        save(m_settings);
}

void AppModel::update(const std::function<void(Settings&)>& edit)
{
    // Working on a copy lets the comparison below tell whether the edit changed anything. An edit
    // that changes nothing returns before any signal, save or effect.
    Settings edited = m_settings;
    edit(edited);
    if (edited == m_settings)
        return;
    // Every difference is taken before the move, because afterwards m_settings already holds the
    // new values. For example, changing only the language sets refresh and leaves dock, icon and
    // look false, so only the refresh signal is posted.
    const bool languageChanged = edited.language != m_settings.language;
    const bool refresh = languageChanged || edited.chargerNames() != m_settings.chargerNames();
    const bool dock = edited.showInDock() != m_settings.showInDock();
    const bool icon = edited.appIconStyle != m_settings.appIconStyle;
    const bool look = edited.appearance != m_settings.appearance;

    m_settings = std::move(edited);
    emit settingsChanged();
    save(m_settings);
    // nullptr: no window is closing, so every open window counts.
    if (dock)
        applyDockPolicy(nullptr);
    if (icon)
        applyAppIcon();
    if (look)
        applyAppearance();
    if (refresh)
        post(Signal::refresh, *m_surroundings.notifications);
}

void AppModel::applyDockPolicy(const QWindow* closing)
{
    Desktop& desktop = *m_surroundings.desktop;
    const bool open = desktop.hasOpenWindow(closing);
    // Examples: showInDock off with no window open gives accessory; showInDock off with a window
    // open gives regular.
    const ActivationPolicy policy =
        m_settings.showInDock() || open ? ActivationPolicy::regular : ActivationPolicy::accessory;
    // Returning when the policy is already in place keeps the application from being brought to
    // the front again.
    if (desktop.activationPolicy() == policy)
        return;
    desktop.setActivationPolicy(policy);
    // The window that made the application regular comes to the front.
    if (policy == ActivationPolicy::regular)
        desktop.activate();
}

void AppModel::applyAppIcon()
{
    if (m_settings.appIconStyle == AppIconStyle::classic) {
        // Classic clears the custom icon with nullopt instead of drawing any art.
        m_surroundings.desktop->setApplicationIcon(std::nullopt);
        return;
    }
    m_surroundings.desktop->setApplicationIcon(AppIconArt::image(m_settings.appIconStyle));
}

void AppModel::applyAppearance()
{
    m_surroundings.desktop->setAppearance(m_settings.appearance);
}

bool AppModel::opensAtLogin() const
{
    const ServiceStatus status = m_surroundings.loginItem.status();
    // requiresApproval counts as on, because the item is registered and only waits for the user's
    // approval.
    return status == ServiceStatus::enabled || status == ServiceStatus::requiresApproval;
}

void AppModel::setOpensAtLogin(bool on)
{
    try {
        if (on)
            m_surroundings.loginItem.registerItem();
        else
            m_surroundings.loginItem.unregisterItem();
    } catch (const ServiceManagementError& error) {
        qCCritical(appLog(), "Open at login change failed: %s", error.what());
    }
    // Emitted even after a failed change, so readers re-read the actual status from the login
    // item.
    emit opensAtLoginChanged();
}

bool AppModel::isInstalledLocation(const QString& bundlePath, const QString& homePath)
{
    // canonicalFilePath resolves links and is empty for a path that does not exist, so a missing
    // bundle is never an installed location.
    const QString bundle = QFileInfo(bundlePath).canonicalFilePath();
    if (bundle.isEmpty())
        return false;
    // The trailing slashes make the prefix test match whole folder names: "/optional/x" does not
    // start with "/opt/".
    QStringList places {QStringLiteral("/opt/"), QStringLiteral("/usr/")};
    // The bundle is canonical, so the home folder is tried both cleaned and canonical; otherwise a
    // home reached through a link would never match. Example: home "/home/u" and bundle
    // "/home/u/Applications/App" match. An empty or root home adds nothing.
    for (const QString& home : {QDir::cleanPath(homePath), QFileInfo(homePath).canonicalFilePath()}) {
        if (home.isEmpty() || home == QLatin1String("/"))
            continue;
        places << home + QStringLiteral("/Applications/") << home + QStringLiteral("/.local/");
    }
    return std::any_of(places.begin(), places.end(), [&bundle](const QString& place) { return bundle.startsWith(place); });
}

void AppModel::enableOpenAtLoginOnce()
{
    const UserDefaults& defaults = m_surroundings.defaults;
    if (defaults.boolean(openAtLoginDefaultedKey))
        return;
    // A start from a build folder or an unpacked download leaves the default
    // for the first start from where the application stays.
    if (!isInstalledLocation(m_surroundings.bundlePath, m_surroundings.homePath))
        return;
    // Without the mark stored, every start would switch the login item on
    // again, over the user's choice: then it is left alone.
    if (!defaults.setBoolean(openAtLoginDefaultedKey, true)) {
        qCCritical(appLog(), "Cannot store %s in %s", qUtf8Printable(openAtLoginDefaultedKey),
                   qUtf8Printable(defaults.file()));
        return;
    }
    // Registers only when the item is not already on.
    if (!opensAtLogin())
        setOpensAtLogin(true);
    qCInfo(appLog(), "Open at login on by default: %s", qUtf8Printable(statusText(m_surroundings.loginItem.status())));
}

} // namespace quillmere
