/*
 * Exposes the settings window to QML: tabs, selected tab, title and direction are read fresh from
 * the model on each access, while the theme and four pages are QObject children. Pages are built
 * lazily, each from the parts of Surroundings it needs. Settings and tab changes from the model
 * both end in the changed signal; a tab change or the window showing also makes the selected page
 * reread system state.
 */
#include "SettingsView.h"

#include "AgentService.h"
#include "AppIconPicture.h"
#include "AppModel.h"
#include "AppearanceSettings.h"
#include "NotificationSettings.h"
#include "PopoverViewModel.h"
#include "Theme.h"

#include "Platform/Bundle/Bundle.h"
#include "Platform/UserNotifications/DBusUserNotificationCenter.h"

#include <QGuiApplication>
#include <QQmlEngine>

namespace quillmere {

SettingsView::Surroundings SettingsView::Surroundings::forApplication(UpdaterControls* updater)
{
    Surroundings surroundings;
    surroundings.updater = updater;
    // loginItemStatus, exportDiagnostics and the time zone keep their declared defaults here.
    surroundings.userNotifications = std::make_shared<DBusUserNotificationCenter>();
    // Asked anew on each call, so a later read reflects the agent's state at that moment.
    surroundings.agentStatus = [] { return AgentService::forMainBundle().status(); };
    surroundings.info = Bundle::main().infoDictionary();
    return surroundings;
}

SettingsView::SettingsView(AppModel& model, Surroundings surroundings, QObject* parent)
    : QObject(parent)
    , m_model(&model)
    , m_surroundings(std::move(surroundings))
    , m_theme(new Theme(Theme::isDark(QGuiApplication::palette()), this))
{
    registerViewTypes();
    connect(&model, &AppModel::settingsChanged, this, &SettingsView::changed);
    // The model applies a new look after it publishes the settings.
    connect(
        &model, &AppModel::settingsChanged, this,
        [this] { m_theme->setDark(Theme::isDark(QGuiApplication::palette())); }, Qt::QueuedConnection);
    connect(&model, &AppModel::settingsTabChanged, this, [this] {
        emit changed();
        // Going through page() builds the newly selected page if it was never shown before.
        page(m_model->settingsTab())->appeared();
    });
}

SettingsView::~SettingsView() = default;

void SettingsView::registerViewTypes()
{
    // A function-local static initialises once per process, however many views are made.
    static const bool registered = [] {
        // The symbols and tiles, as the popover has them.
        PopoverViewModel::registerViewTypes();
        qmlRegisterType<AppIconPicture>("Quillmere", 1, 0, "AppIconPicture");
        return true;
    }();
    Q_UNUSED(registered);
}

bool SettingsView::rightToLeft() const
{
    return Strings(m_model->settings().language).rightToLeft();
}

QVariantList SettingsView::tabs() const
{
    const Strings text(m_model->settings().language);
    QVariantList list;
    for (const SettingsTab tab : allSettingsTabs) {
        list.append(QVariantMap {{QStringLiteral("tab"), rawWord(tab)},
                                 {QStringLiteral("label"), text(labelKey(tab))},
                                 {QStringLiteral("symbol"), symbolName(tab)}});
    }
    return list;
}

QString SettingsView::currentTab() const
{
    return rawWord(m_model->settingsTab());
}

QString SettingsView::title() const
{
    // Title and tab label come from the same key, so the window's title matches the selected tab's
    // label.
    return Strings(m_model->settings().language)(labelKey(m_model->settingsTab()));
}

Theme* SettingsView::theme() const
{
    return m_theme;
}

GeneralSettings* SettingsView::general()
{
    if (!m_general) {
        m_general = new GeneralSettings(
            *m_model, {m_surroundings.updater, m_surroundings.loginItemStatus, m_surroundings.info, m_surroundings.timeZone},
            this);
    }
    return m_general;
}

AppearanceSettings* SettingsView::appearance()
{
    if (!m_appearance)
        m_appearance = new AppearanceSettings(*m_model, this);
    return m_appearance;
}

NotificationSettings* SettingsView::notifications()
{
    if (!m_notifications)
        m_notifications = new NotificationSettings(*m_model, m_surroundings.userNotifications, this);
    return m_notifications;
}

RecordingSettings* SettingsView::recording()
{
    if (!m_recording)
        m_recording = new RecordingSettings(*m_model, {m_surroundings.agentStatus, m_surroundings.exportDiagnostics}, this);
    return m_recording;
}

SettingsPage* SettingsView::page(SettingsTab tab)
{
    switch (tab) {
    case SettingsTab::general: return general();
    case SettingsTab::appearance: return appearance();
    case SettingsTab::notifications: return notifications();
    case SettingsTab::recording: return recording();
    }
    // Reached only for a value outside the enumeration; the general page stands in.
    return general();
}

void SettingsView::appeared()
{
    page(m_model->settingsTab())->appeared();
}

void SettingsView::selectTab(const QString& word)
{
    // The view emits nothing itself; the model's settingsTabChanged signal emits changed and makes
    // the new page reread.
    if (const auto tab = settingsTabFromWord(word))
        m_model->setSettingsTab(*tab);
}

} // namespace quillmere
