#pragma once

#include "SettingBinding.h"
#include "SettingsPage.h"

#include "Platform/ServiceManagement/ServiceStatus.h"

#include <QDateTime>
#include <QTimeZone>
#include <QVariantMap>

#include <functional>
#include <optional>

namespace quillmere {

class UpdaterControls;

// The General tab: the language of every window, the login item, the charge
// limit the system keeps (shown, never set), the updater's switches and the
// usage-sharing switch. The login item and the automatic updates are the
// system's and the updater's: read from them when the page shows, written
// back to them, never kept in the settings record. GeneralSettings.qml lays it out.
class GeneralSettings : public SettingsPage {
    Q_OBJECT
    // "ar" or "en".
    Q_PROPERTY(QString language READ language NOTIFY changed)
    // The two fixed choices, the same in both languages.
    Q_PROPERTY(QVariantList languageChoices READ languageChoices CONSTANT)
    Q_PROPERTY(bool opensAtLogin READ opensAtLogin NOTIFY changed)
    // Empty unless the login item waits for the user's approval.
    Q_PROPERTY(QString loginFooter READ loginFooter NOTIFY changed)
    Q_PROPERTY(bool showsBattery READ showsBattery NOTIFY changed)
    Q_PROPERTY(QString chargeLimit READ chargeLimit NOTIFY changed)
    Q_PROPERTY(QString version READ version CONSTANT)
    Q_PROPERTY(bool hasUpdater READ hasUpdater CONSTANT)
    Q_PROPERTY(bool installsUpdates READ installsUpdates NOTIFY changed)
    Q_PROPERTY(bool canCheckForUpdates READ canCheckForUpdates NOTIFY changed)
    Q_PROPERTY(QString updatesFooter READ updatesFooter NOTIFY changed)
    Q_PROPERTY(bool shareUsage READ shareUsage NOTIFY changed)

public:
    struct Surroundings {
        // None: the update controls are disabled.
        UpdaterControls* updater = nullptr;
        // The login item's state; by default the model's login item.
        std::function<ServiceStatus()> loginItemStatus;
        // The bundle's Info.plist, for the version.
        QVariantMap info;
        // The zone of the last check's time.
        QTimeZone timeZone = QTimeZone::systemTimeZone();
    };

    GeneralSettings(AppModel& model, Surroundings surroundings, QObject* parent = nullptr);

    // The short version and the build in parentheses, "?" for either that is
    // missing or no text: "1.4 (212)".
    static QString version(const QVariantMap& info);

    QString language() const;
    QVariantList languageChoices() const;
    bool opensAtLogin() const;
    QString loginFooter() const;
    // Only with a snapshot whose reading says the limit could be read.
    bool showsBattery() const;
    // "80%", or the text of no limit set.
    QString chargeLimit() const;
    QString version() const;
    bool hasUpdater() const;
    bool installsUpdates() const;
    bool canCheckForUpdates() const;
    QString updatesFooter() const;
    bool shareUsage() const;

    // Reads the updater's switch and the time of its last check.
    void appeared() override;

    Q_INVOKABLE void setLanguage(const QString& word);
    // Registers or removes the login item; the toggle then reads it again.
    Q_INVOKABLE void setOpensAtLogin(bool on);
    Q_INVOKABLE void openBatterySettings();
    // Written to the updater whenever it changes the page's value.
    Q_INVOKABLE void setInstallsUpdates(bool on);
    Q_INVOKABLE void checkForUpdates();
    Q_INVOKABLE void setShareUsage(bool on);

private:
    Surroundings m_surroundings;
    SettingBinding<Language> m_language;
    SettingBinding<bool> m_shareUsage;
    bool m_installsUpdates = false;
    std::optional<QDateTime> m_lastCheck;
};

} // namespace quillmere
