#pragma once

#include "IconTile.h"
#include "Strings.h"
#include "Theme.h"

#include "Platform/ServiceManagement/ServiceStatus.h"
#include "QuillmereCore/Settings.h"
#include "QuillmereCore/SharedContainer.h"

#include <QObject>
#include <QPointer>
#include <QTimeZone>
#include <QTimer>
#include <QVariantList>
#include <QVariantMap>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace quillmere {

class AppModel;
class UserNotificationCenter;
class WidgetHostProgram;

// The first-start flow over the dashboard: an intro page of four features and
// a setup page of four steps (the background agent, notifications, where the
// application shows, the desktop widget) with their live states, how far back
// the stored history reaches, and the end of the flow. WelcomeView.qml lays it
// out from the context property "welcome". Finishing or dismissing the flow
// sets `welcomed` for good; of the settings it changes nothing else but the
// placement. Lives on the main thread.
class WelcomeViewModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool rightToLeft READ rightToLeft NOTIFY textChanged)
    Q_PROPERTY(Theme* theme READ theme CONSTANT)
    Q_PROPERTY(int page READ page NOTIFY pageChanged)
    Q_PROPERTY(bool appeared READ appeared NOTIFY appearedChanged)
    // The fixed texts of both pages, by key without "welcome." ("title", "next" …).
    Q_PROPERTY(QVariantMap texts READ texts NOTIFY textChanged)
    // Four of "symbol", "tone", "key", "title", "body", "delay" (milliseconds).
    Q_PROPERTY(QVariantList features READ featureList NOTIFY textChanged)
    // Four of "symbol", "tone", "key", "title", "body" and "control": "kind"
    // ("none", "done", "button"), "text", "action".
    Q_PROPERTY(QVariantList steps READ stepList NOTIFY stepsChanged)
    // The picker's three options: "text", in the order of Place.
    Q_PROPERTY(QStringList placements READ placements NOTIFY textChanged)
    Q_PROPERTY(int placement READ placementIndex NOTIFY placementChanged)
    // Empty while there is no history line.
    Q_PROPERTY(QString historyLine READ historyLine NOTIFY historyChanged)
    // In points and milliseconds: the sizes and timings of the view.
    Q_PROPERTY(QVariantMap layout READ layout CONSTANT)

public:
    enum class Place { menuBar, dock, both };
    // Where the user stands on notifications.
    enum class NotificationPermission { notDetermined, denied, authorized, provisional, ephemeral };
    // The desktop widget's host program.
    enum class WidgetState {
        // This installation has none.
        missing,
        stopped,
        running,
        // The last start failed; the user may try again.
        failed,
    };

    // How far back the stored readings reach, and whether the earliest came
    // over from the predecessor's history.
    struct History {
        std::int64_t since = 0;
        bool legacy = false;
        friend bool operator==(const History&, const History&) = default;
    };

    // What a setup step shows at its trailing edge.
    struct Control {
        enum class Kind { none, done, button };
        Kind kind = Kind::none;
        // The text's key.
        QString key;
        // What a button does: the name of the slot it calls.
        QString action;
        friend bool operator==(const Control&, const Control&) = default;
    };

    // One setup row.
    struct Step {
        QString symbol;
        IconTile::Tone tone;
        // The prefix of its title and the key of its body.
        QString key;
        QString bodyKey;
        Control control;
        friend bool operator==(const Step&, const Step&) = default;
    };

    // What the flow works through besides the model.
    struct Surroundings {
        // Reads the background agent's status with the service manager
        // afresh, without waiting for it: done gets it later on context's
        // thread, never once context is gone.
        std::function<void(QObject* context, std::function<void(ServiceStatus)> done)> agentStatus;
        // Whether the desktop's notification service runs now: read without
        // starting it, so that reading is never asking.
        std::function<bool()> notificationServiceRunning;
        // Asked for permission when the user allows notifications (this may
        // start the service).
        std::shared_ptr<UserNotificationCenter> notifications;
        std::shared_ptr<WidgetHostProgram> widgetHost;
        // The desktop's pages where the agent and notifications are allowed.
        std::function<void()> openLoginItems;
        std::function<void()> openNotificationSettings;
        // The zone of the history line's day.
        QTimeZone timeZone = QTimeZone::systemTimeZone();
        std::chrono::milliseconds pollInterval {2000};
    };

    struct Feature {
        QString symbol;
        IconTile::Tone tone;
        QString key;
    };
    static const std::vector<Feature>& features();

    static constexpr int width = 540;
    // Entrance of the feature rows, in milliseconds.
    static constexpr int featureDelay = 150;
    static constexpr int featureStagger = 80;
    static constexpr int featureDuration = 450;

    // The application's model outlives the view model.
    WelcomeViewModel(AppModel* model, Surroundings surroundings, QObject* parent = nullptr);
    ~WelcomeViewModel() override;

    // Reads the container's history database (creating and migrating it when
    // needed) with a connection of its own that is closed before returning.
    // None when it cannot be opened or read, when it holds no reading or no
    // measured one, or when the earliest reading is a measured one.
    static std::optional<History> loadHistory(const SharedContainer& container);

    static Place place(const Settings& settings);
    static void apply(Place place, Settings& settings);

    static Control agentControl(ServiceStatus status);
    static Control notificationControl(NotificationPermission permission);
    static Control widgetControl(WidgetState state);
    static QString widgetBodyKey(WidgetState state);
    // The permission on this desktop: a running notification service is
    // permission given; none is no answer yet, never a refusal.
    static NotificationPermission permissionFromService(bool running);

    Strings text() const;
    bool rightToLeft() const;
    Theme* theme() const;
    int page() const { return m_page; }
    bool appeared() const { return m_appeared; }
    ServiceStatus agent() const { return m_agent; }
    NotificationPermission notifications() const { return m_notifications; }
    WidgetState widget() const { return m_widget; }
    const std::optional<History>& history() const { return m_history; }
    std::vector<Step> steps() const;
    // The history line in the current language, empty without a history.
    QString historyLine() const;
    bool polling() const;

    QVariantMap texts() const;
    QVariantList featureList() const;
    QVariantList stepList() const;
    QStringList placements() const;
    int placementIndex() const;
    QVariantMap layout() const;

    // Makes the types the view uses known to QML (once per process).
    static void registerViewTypes();

public slots:
    // The intro page was first shown: the entrance plays once.
    void appear();
    // The intro's button: on to the setup page.
    void next();
    // The setup page's back button.
    void back();
    // "Get started": sets `welcomed`; the sheet closes.
    void start();
    // The sheet went away otherwise: sets `welcomed` all the same.
    void dismiss();
    void setPlacement(int place);
    // Reads the widget host's state and the notification permission, and asks
    // for the agent's status, which follows when the manager answers.
    void refresh();
    // The steps' buttons.
    void approveAgent();
    void allowNotifications();
    void openNotificationSettings();
    void showWidget();
    // Runs the slot a step's button names; false for any other name.
    bool perform(const QString& action);

signals:
    void textChanged();
    void pageChanged();
    void appearedChanged();
    void stepsChanged();
    void placementChanged();
    void historyChanged();
    // `welcomed` is set: the sheet should close.
    void finished();

private:
    void setPage(int page);
    void setWelcomed();
    void pollWidget();
    void readAgent();
    void setNotifications(NotificationPermission permission);

    QPointer<AppModel> m_model;
    Surroundings m_surroundings;
    Theme* m_theme;
    QTimer m_poll;
    int m_page = 0;
    bool m_appeared = false;
    ServiceStatus m_agent = ServiceStatus::notFound;
    // A reading of the agent's status is under way: the next poll asks no other.
    bool m_readingAgent = false;
    NotificationPermission m_notifications = NotificationPermission::notDetermined;
    WidgetState m_widget = WidgetState::missing;
    bool m_widgetStartFailed = false;
    std::optional<History> m_history;
};

} // namespace quillmere
