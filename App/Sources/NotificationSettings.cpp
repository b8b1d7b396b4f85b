/*
 * Backs the Notifications tab. Six alert switches, the low-battery threshold and the high-draw
 * watts are each a SettingBinding into the model's settings record, and the page reads and writes
 * only through them. The desktop's notification permission is fetched asynchronously from the
 * notification center when the page appears, on refresh and whenever the application becomes
 * active. Each answer is stored in m_permission and announced through changed(), which drives the
 * banner. The two limit setters do nothing while their alert switch is off.
 */
#include "NotificationSettings.h"

#include "AppModel.h"

#include <QGuiApplication>
#include <QPointer>

namespace quillmere {
namespace {

QStringList notificationSettingsKeys()
{
    return {QStringLiteral("s.notify.off"), QStringLiteral("welcome.notify.denied"),
            QStringLiteral("s.notify.off.note"), QStringLiteral("s.low"),
            QStringLiteral("s.threshold"), QStringLiteral("s.health"),
            QStringLiteral("s.cycles"), QStringLiteral("s.draw"),
            QStringLiteral("s.draw.watts"), QStringLiteral("s.draw.note"),
            QStringLiteral("s.night"), QStringLiteral("s.night.daily"),
            QStringLiteral("s.night.note")};
}

// Turns a pointer to a bool member of Settings into a binding that reads and writes only that
// field, so each switch needs just its member, such as &Settings::nightAlert.
SettingBinding<bool> switchSetting(AppModel& model, bool Settings::*field)
{
    return setting<bool>(
        model, [field](const Settings& s) { return s.*field; }, [field](Settings& s, bool on) { s.*field = on; });
}

} // namespace

NotificationSettings::NotificationSettings(AppModel& model, std::shared_ptr<UserNotificationCenter> center,
                                           QObject* parent)
    : SettingsPage(model, notificationSettingsKeys(), parent)
    , m_center(std::move(center))
    , m_switches {
          {QStringLiteral("lowBatteryAlert"), switchSetting(model, &Settings::lowBatteryAlert)},
          {QStringLiteral("healthAlerts"), switchSetting(model, &Settings::healthAlerts)},
          {QStringLiteral("cycleAlerts"), switchSetting(model, &Settings::cycleAlerts)},
          {QStringLiteral("highDrawAlert"), switchSetting(model, &Settings::highDrawAlert)},
          {QStringLiteral("nightAlert"), switchSetting(model, &Settings::nightAlert)},
          {QStringLiteral("nightAlertDaily"), switchSetting(model, &Settings::nightAlertDaily)},
      }
    // The record's setters clamp into its ranges.
    , m_threshold(setting<int>(
          model, [](const Settings& s) { return s.lowBatteryThreshold(); },
          [](Settings& s, int percent) { s.setLowBatteryThreshold(percent); }))
    , m_watts(setting<int>(
          model, [](const Settings& s) { return s.highDrawWatts(); },
          [](Settings& s, int watts) { s.setHighDrawWatts(watts); }))
{
    // Back from the desktop's settings, the banner goes without reopening the window.
    if (qGuiApp)
        connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            // Only the change to active refreshes; becoming inactive or hidden asks nothing.
            if (state == Qt::ApplicationActive)
                refresh();
        });
}

// Linear search over the pairs in m_switches; an unknown name gives nullptr, which setSwitch
// treats as nothing to do.
const SettingBinding<bool>* NotificationSettings::switchBinding(const QString& name) const
{
    for (const auto& [switchName, binding] : m_switches) {
        if (switchName == name)
            return &binding;
    }
    return nullptr;
}

// Every call reads each binding afresh, so the map holds the record's values at that moment, keyed
// by the names in m_switches.
QVariantMap NotificationSettings::switches() const
{
    QVariantMap map;
    for (const auto& [name, binding] : m_switches)
        map.insert(name, binding.get());
    return map;
}

int NotificationSettings::lowBatteryThreshold() const
{
    return m_threshold.get();
}

// A threshold of 20 reads "20%".
QString NotificationSettings::lowBatteryThresholdText() const
{
    return QString::number(lowBatteryThreshold()) + QLatin1Char('%');
}

// Each option becomes its value and its label, such as 15 and "15%", handed to choices() in the
// order of thresholdOptions.
QVariantList NotificationSettings::thresholdChoices() const
{
    std::vector<std::pair<QVariant, QString>> list;
    for (const int percent : thresholdOptions)
        list.emplace_back(percent, QString::number(percent) + QLatin1Char('%'));
    return choices(list);
}

bool NotificationSettings::thresholdEnabled() const
{
    return model().settings().lowBatteryAlert;
}

int NotificationSettings::highDrawWatts() const
{
    return m_watts.get();
}

// With Arabic settings the Arabic unit follows the number; any other language gets " W", so 25
// reads "25 W".
QString NotificationSettings::wattsText(int watts) const
{
    return QString::number(watts)
        + (model().settings().language == Language::arabic ? QStringLiteral(" واط") : QStringLiteral(" W"));
}

QString NotificationSettings::highDrawWattsText() const
{
    return wattsText(highDrawWatts());
}

// These labels depend on the language through wattsText, so they are rebuilt on each read, unlike
// the threshold choices.
QVariantList NotificationSettings::wattChoices() const
{
    std::vector<std::pair<QVariant, QString>> list;
    for (const int watts : wattOptions)
        list.emplace_back(watts, wattsText(watts));
    return choices(list);
}

bool NotificationSettings::wattsEnabled() const
{
    return model().settings().highDrawAlert;
}

bool NotificationSettings::showsBanner() const
{
    return m_permission == AuthorizationStatus::denied;
}

void NotificationSettings::appeared()
{
    refresh();
}

void NotificationSettings::setSwitch(const QString& name, bool on)
{
    if (const SettingBinding<bool>* binding = switchBinding(name))
        binding->set(on);
}

// While the low-battery alert is off the new threshold is dropped, not kept for later.
void NotificationSettings::setLowBatteryThreshold(int percent)
{
    if (thresholdEnabled())
        m_threshold.set(percent);
}

void NotificationSettings::setHighDrawWatts(int watts)
{
    if (wattsEnabled())
        m_watts.set(watts);
}

void NotificationSettings::openNotificationSettings()
{
    model().surroundings().desktop->openSystemPane(SettingsPanel::notifications);
}

void NotificationSettings::refresh()
{
    // Without a center, m_permission stays empty, so showsBanner stays false.
    if (!m_center)
        return;
    // The answer may come after the page is gone.
    const QPointer<NotificationSettings> self(this);
    m_center->getAuthorizationStatus([self](AuthorizationStatus status) {
        if (!self)
            return;
        // Every answer is stored, not only a refusal; showsBanner turns true only for denied.
        self->m_permission = status;
        emit self->changed();
    });
}

} // namespace quillmere
