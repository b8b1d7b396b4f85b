#pragma once

#include "SettingBinding.h"
#include "SettingsPage.h"

#include "Platform/UserNotifications/UserNotificationCenter.h"

#include <QVariantList>
#include <QVariantMap>

#include <memory>
#include <optional>

namespace quillmere {

// The Notifications tab: the switches of the agent's alerts and their two
// limits, and above them a banner while the desktop refuses the
// application's notifications, with a way to its notification settings. The
// permission is the desktop's: read each time the page shows and whenever
// the application becomes active, never stored; before the first answer no
// banner shows.
class NotificationSettings : public SettingsPage {
    Q_OBJECT
    // Each alert switch under its field's name: "lowBatteryAlert",
    // "healthAlerts", "cycleAlerts", "highDrawAlert", "nightAlert",
    // "nightAlertDaily".
    Q_PROPERTY(QVariantMap switches READ switches NOTIFY changed)
    Q_PROPERTY(int lowBatteryThreshold READ lowBatteryThreshold NOTIFY changed)
    Q_PROPERTY(QString lowBatteryThresholdText READ lowBatteryThresholdText NOTIFY changed)
    Q_PROPERTY(QVariantList thresholdChoices READ thresholdChoices CONSTANT)
    Q_PROPERTY(bool thresholdEnabled READ thresholdEnabled NOTIFY changed)
    Q_PROPERTY(int highDrawWatts READ highDrawWatts NOTIFY changed)
    Q_PROPERTY(QString highDrawWattsText READ highDrawWattsText NOTIFY changed)
    Q_PROPERTY(QVariantList wattChoices READ wattChoices NOTIFY changed)
    Q_PROPERTY(bool wattsEnabled READ wattsEnabled NOTIFY changed)
    Q_PROPERTY(bool showsBanner READ showsBanner NOTIFY changed)

public:
    // The pickers' fixed choices.
    static constexpr std::array thresholdOptions = {10, 15, 20, 25, 30};
    static constexpr std::array wattOptions = {10, 15, 20, 25, 30};

    // center answers the permission; none answers nothing, and no banner shows.
    NotificationSettings(AppModel& model, std::shared_ptr<UserNotificationCenter> center, QObject* parent = nullptr);

    QVariantMap switches() const;
    int lowBatteryThreshold() const;
    QString lowBatteryThresholdText() const;
    QVariantList thresholdChoices() const;
    bool thresholdEnabled() const;
    int highDrawWatts() const;
    QString highDrawWattsText() const;
    QVariantList wattChoices() const;
    bool wattsEnabled() const;
    // Only while the desktop refuses: not before it answered, nor for any other answer.
    bool showsBanner() const;
    const std::optional<AuthorizationStatus>& permission() const { return m_permission; }

    // Reads the permission.
    void appeared() override;

    // An unknown name changes nothing.
    Q_INVOKABLE void setSwitch(const QString& name, bool on);
    // Clamped into the record's range; nothing while the low-battery alert is off.
    Q_INVOKABLE void setLowBatteryThreshold(int percent);
    // Clamped into the record's range; nothing while the high-draw alert is off.
    Q_INVOKABLE void setHighDrawWatts(int watts);
    Q_INVOKABLE void openNotificationSettings();
    // Asks the desktop for the permission; the answer redraws the page.
    Q_INVOKABLE void refresh();

private:
    QString wattsText(int watts) const;
    const SettingBinding<bool>* switchBinding(const QString& name) const;

    std::shared_ptr<UserNotificationCenter> m_center;
    std::vector<std::pair<QString, SettingBinding<bool>>> m_switches;
    SettingBinding<int> m_threshold;
    SettingBinding<int> m_watts;
    std::optional<AuthorizationStatus> m_permission;
};

} // namespace quillmere
