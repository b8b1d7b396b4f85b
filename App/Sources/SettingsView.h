#pragma once

#include "GeneralSettings.h"
#include "RecordingSettings.h"
#include "SettingsTab.h"
#include "Strings.h"

#include <QObject>
#include <QVariantList>

#include <memory>

namespace quillmere {

class AppModel;
class AppearanceSettings;
class NotificationSettings;
class Theme;
class UpdaterControls;
class UserNotificationCenter;

// The settings window's content: four tabs, the selected one kept in the
// application model for the run, each holding its page; the whole window in
// the settings' language and direction, redrawn at once when either changes.
// A page is made when it first shows and kept with the window; each time it
// comes into view it reads again what the system owns. SettingsView.qml lays
// it out from the context property "settings". Main thread only; the model
// outlives the view.
class SettingsView : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool rightToLeft READ rightToLeft NOTIFY changed)
    Q_PROPERTY(int width READ width CONSTANT)
    // Each {"tab", "label", "symbol"}, in the tabs' order.
    Q_PROPERTY(QVariantList tabs READ tabs NOTIFY changed)
    // The selected tab's word.
    Q_PROPERTY(QString currentTab READ currentTab NOTIFY changed)
    // The selected tab's label: the window's title.
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(Theme* theme READ theme CONSTANT)
    // Made on first read.
    Q_PROPERTY(QObject* general READ general CONSTANT)
    Q_PROPERTY(QObject* appearance READ appearance CONSTANT)
    Q_PROPERTY(QObject* notifications READ notifications CONSTANT)
    Q_PROPERTY(QObject* recording READ recording CONSTANT)

public:
    // What the pages work through besides the model.
    struct Surroundings {
        // None: the update controls are disabled.
        UpdaterControls* updater = nullptr;
        // Answers the notification permission.
        std::shared_ptr<UserNotificationCenter> userNotifications;
        // The agent's service status.
        std::function<ServiceStatus()> agentStatus;
        // The login item's status; by default the model's login item.
        std::function<ServiceStatus()> loginItemStatus;
        // The bundle's Info.plist.
        QVariantMap info;
        // Saves the diagnostics report; none leaves its button off.
        std::function<void()> exportDiagnostics;
        QTimeZone timeZone = QTimeZone::systemTimeZone();

        // The running application's: its bundle, its agent, the desktop's
        // notification service.
        static Surroundings forApplication(UpdaterControls* updater);
    };

    static constexpr int windowWidth = 500;

    SettingsView(AppModel& model, Surroundings surroundings, QObject* parent = nullptr);
    ~SettingsView() override;

    bool rightToLeft() const;
    int width() const { return windowWidth; }
    QVariantList tabs() const;
    QString currentTab() const;
    QString title() const;
    Theme* theme() const;

    GeneralSettings* general();
    AppearanceSettings* appearance();
    NotificationSettings* notifications();
    RecordingSettings* recording();

    // The window shows: the selected page reads what the system owns.
    void appeared();

    // Selects the tab of that word; an unknown word changes nothing.
    Q_INVOKABLE void selectTab(const QString& word);

    // Makes the types the view uses known to QML (once per process).
    static void registerViewTypes();

signals:
    void changed();

private:
    SettingsPage* page(SettingsTab tab);

    AppModel* m_model;
    Surroundings m_surroundings;
    Theme* m_theme;
    GeneralSettings* m_general = nullptr;
    AppearanceSettings* m_appearance = nullptr;
    NotificationSettings* m_notifications = nullptr;
    RecordingSettings* m_recording = nullptr;
};

} // namespace quillmere
