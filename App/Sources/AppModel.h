#pragma once

#include "AvailableUpdate.h"
#include "Desktop.h"
#include "SettingsTab.h"

#include "Platform/LoginItem/AutostartLoginItem.h"
#include "Platform/UserDefaults/UserDefaults.h"
#include "QuillmereCore/Settings.h"
#include "QuillmereCore/SettingsStore.h"
#include "QuillmereCore/SharedContainer.h"
#include "QuillmereCore/Signal.h"
#include "QuillmereCore/WidgetSnapshot.h"

#include <QObject>
#include <QPointer>
#include <QProcessEnvironment>
#include <QSet>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QWindow;

namespace quillmere {

class NotificationCenter;

// The application's one shared state: the settings as the application sees
// them (it is the only writer of "settings.json"), the last published widget
// snapshot, the count of the agent's readings, the update offer and the
// actions windows call on each other. Lives on the main thread; every
// published value announces its change through its own signal.
class AppModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(int readingCount READ readingCount NOTIFY readingCountChanged)
    Q_PROPERTY(bool hasSnapshot READ hasSnapshot NOTIFY snapshotChanged)
    Q_PROPERTY(bool opensAtLogin READ opensAtLogin NOTIFY opensAtLoginChanged)

public:
    // What the model works through besides its container.
    struct Surroundings {
        // Carries the signals; outlives the model.
        std::shared_ptr<NotificationCenter> notifications;
        std::shared_ptr<Desktop> desktop;
        AutostartLoginItem loginItem;
        // Holds "OpenAtLoginDefaulted".
        UserDefaults defaults;
        // The application bundle and the user's home folder, which decide
        // whether the application runs from an installed location.
        QString bundlePath;
        QString homePath;
        // Decides the language of the default settings.
        QProcessEnvironment locale;
    };

    static inline const QString openAtLoginDefaultedKey = QStringLiteral("OpenAtLoginDefaulted");

    // Loads the settings and the snapshot and starts following "recorded" and
    // "settings-changed". Never fails.
    AppModel(SharedContainer container, Surroundings surroundings, QObject* parent = nullptr);
    ~AppModel() override;

    const SharedContainer& container() const { return m_container; }
    // The centre that carries the signals, for readers that watch some too.
    const std::shared_ptr<NotificationCenter>& notifications() const { return m_surroundings.notifications; }

    const Settings& settings() const { return m_settings; }
    const std::optional<WidgetSnapshot>& snapshot() const { return m_snapshot; }
    bool hasSnapshot() const { return m_snapshot.has_value(); }
    int readingCount() const { return m_readingCount; }
    const std::optional<AvailableUpdate>& availableUpdate() const { return m_availableUpdate; }
    void setAvailableUpdate(std::optional<AvailableUpdate> update);
    SettingsTab settingsTab() const { return m_settingsTab; }
    void setSettingsTab(SettingsTab tab);

    // The builds whose offer the user dismissed during this run; never stored.
    QSet<QString> dismissedUpdates;

    // Set by whoever can do them; each does nothing until then.
    std::function<void()> openDashboard = [] {};
    std::function<void()> openSettings = [] {};
    std::function<void()> openFeedback = [] {};
    std::function<void()> checkForUpdateQuietly = [] {};
    std::function<void()> installUpdate = [] {};

    // The one way to change the settings: edit changes a copy; an edit that
    // changes nothing has no effect at all. Otherwise the copy is published
    // and saved, then the taskbar presence, the icon and the appearance
    // follow the fields that changed, and a new language or charger nickname
    // asks the agent for a reading, so its next snapshot speaks it. The
    // effects run even when the save failed.
    void update(const std::function<void(Settings&)>& edit);
    // Writes "settings.json" when there is none yet.
    void saveInitialSettings();
    // Regular while the settings show the application in the taskbar or a
    // titled window other than closing is open; else accessory. Becoming
    // regular brings the application to the front.
    void applyDockPolicy(const QWindow* closing);
    void applyAppIcon();
    void applyAppearance();

    // Whether the application starts at login.
    bool opensAtLogin() const;
    void setOpensAtLogin(bool on);
    // The first time the application runs from an installed location, makes
    // it start at login; never again after that, so a user who turned it off
    // keeps it off.
    void enableOpenAtLoginOnce();

    // An installed location: with symbolic links resolved, the bundle lies
    // under "/opt/", "/usr/", or the home folder's "Applications/" or ".local/".
    static bool isInstalledLocation(const QString& bundlePath, const QString& homePath);

signals:
    void settingsChanged();
    void snapshotChanged();
    void readingCountChanged();
    void availableUpdateChanged();
    void settingsTabChanged();
    void opensAtLoginChanged();

private:
    void loadSnapshot();
    void reloadSettings();
    void save(const Settings& settings);
    // Runs work on the main thread if the model still lives then.
    static void onMainThread(QPointer<AppModel> model, std::function<void(AppModel&)> work);

    SharedContainer m_container;
    Surroundings m_surroundings;
    SettingsStore m_settingsStore;
    std::vector<std::unique_ptr<SignalObservation>> m_observations;
    Settings m_settings;
    std::optional<WidgetSnapshot> m_snapshot;
    int m_readingCount = 0;
    std::optional<AvailableUpdate> m_availableUpdate;
    SettingsTab m_settingsTab = SettingsTab::general;
};

} // namespace quillmere
