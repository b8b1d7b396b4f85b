#pragma once

#include "AdapterFigures.h"
#include "AdapterSection.h"
#include "BatteryFigures.h"
#include "BatterySection.h"
#include "Strings.h"
#include "Theme.h"
#include "TopAppsSection.h"

#include "QuillmereCore/PowerMode.h"
#include "QuillmereCore/WidgetSnapshot.h"

#include <QLocale>
#include <QObject>
#include <QPointer>
#include <QTimeZone>
#include <QVariantList>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>

namespace quillmere {

class AppModel;
class NotificationCenter;

// Everything the menu-bar popover shows and does, decided from the
// application model's snapshot and language and, while the popover is open,
// the live figures the application reads itself: the header's status badge
// and its explanation, the charge with its state, the battery cell, the
// three figure tiles, the battery, adapter and top-apps tiles, the line about
// the last night or sleep, and the five actions. PopoverContent.qml lays it
// out from the context property "popover". Lives on the main thread.
class PopoverViewModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool rightToLeft READ rightToLeft NOTIFY changed)
    Q_PROPERTY(Theme* theme READ theme CONSTANT)
    // The ink of texts and tracks: "primary", "secondary", "tertiary".
    Q_PROPERTY(QVariantMap ink READ inkMap NOTIFY changed)
    // In points: "width", "padding", "spacing".
    Q_PROPERTY(QVariantMap sizes READ sizes CONSTANT)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(bool hasSnapshot READ hasSnapshot NOTIFY changed)
    Q_PROPERTY(QString waiting READ waiting NOTIFY changed)
    // "text", "help", "color", "delayed".
    Q_PROPERTY(QVariantMap badge READ badgeMap NOTIFY changed)
    Q_PROPERTY(bool explainStatus READ explainStatus NOTIFY changed)
    // Empty while the explanation is closed or there is no snapshot.
    Q_PROPERTY(QString explanation READ explanation NOTIFY changed)
    // "figure", "percent", "state", "stateColor".
    Q_PROPERTY(QVariantMap charge READ chargeMap NOTIFY changed)
    // "charge", "tint", "ink", "height", "glyph", "glyphInk".
    Q_PROPERTY(QVariantMap cell READ cellMap NOTIFY changed)
    // Three of "name", "title", "value", "detail".
    Q_PROPERTY(QVariantList tiles READ tileList NOTIFY changed)
    // Empty when there is no snapshot.
    Q_PROPERTY(QVariantMap battery READ batteryMap NOTIFY changed)
    // Empty when the tile is left out.
    Q_PROPERTY(QVariantMap adapter READ adapterMap NOTIFY changed)
    Q_PROPERTY(QVariantMap topApps READ topAppsMap NOTIFY changed)
    // "text", "tone"; empty when there is no line.
    Q_PROPERTY(QVariantMap sleepLine READ sleepLineMap NOTIFY changed)
    // The buttons' texts: "open", and the help of "refresh", "report", "settings", "quit".
    Q_PROPERTY(QVariantMap actions READ actionsMap NOTIFY changed)

public:
    // What the popover works through besides the model.
    struct Surroundings {
        // Carries "refresh" to the agent; outlives the view model.
        std::shared_ptr<NotificationCenter> notifications;
        // Seconds since 1970: when the reading counts as delayed, and the night as recent.
        std::function<double()> now;
        // The zone of the reading time in the explanation.
        QTimeZone timeZone = QTimeZone::systemTimeZone();
        // Groups the counts (mAh, mA, cycles), with Latin digits.
        QLocale numbers = QLocale::system();
        // Ends the application; by default the application's quit.
        std::function<void()> terminate;
    };

    // The state of the charge and its colour, with the key of its text.
    struct State {
        QString key;
        bool onBattery = false;
        friend bool operator==(const State&, const State&) = default;
    };

    // One of the three figure tiles.
    struct Tile {
        QString name; // "power", "flow" or "health"
        QString title;
        QString value;
        std::optional<QString> detail;
        friend bool operator==(const Tile&, const Tile&) = default;
    };

    // The line about the last night or, failing that, the last sleep.
    struct SleepLine {
        QString text;
        QString tone; // the icon tile's: "orange" when the night was unusual, else "indigo"
        friend bool operator==(const SleepLine&, const SleepLine&) = default;
    };

    static constexpr int width = 340;
    static constexpr int padding = 16;
    static constexpr int spacing = 14;
    static constexpr double cellHeight = 30;

    // Follows the model's snapshot and settings for as long as the model lives.
    PopoverViewModel(AppModel* model, Surroundings surroundings, QObject* parent = nullptr);

    // The figures the application reads itself while the popover is open;
    // each one absent falls back to the snapshot's. Every call redraws, so
    // the badge turns "delayed" on time while the figures come each second.
    void setLiveFigures(std::optional<int> charge, std::optional<AdapterFigures> adapter,
                        std::optional<BatteryFigures> battery, std::optional<PowerMode> mode);

    Strings text() const;
    bool rightToLeft() const;
    Theme* theme() const;
    bool hasSnapshot() const;
    QString title() const;
    QString waiting() const;

    // Each below is about the snapshot; without one it is the figure's empty form.
    int charge() const;
    PowerMode mode() const;
    // Not charging, and the charge at most one below the charge limit in force.
    bool atLimit() const;
    // More than the snapshot's stale limit has passed since its reading.
    bool delayed() const;
    State state() const;
    QString stateText() const;
    QString badgeText() const;
    QString badgeHelp() const;
    bool explainStatus() const;
    QString explanation() const;
    // "bolt.fill" while charging, "powerplug.fill" while plugged in otherwise, none on battery.
    QString cellGlyph() const;
    std::vector<Tile> tiles() const;
    std::optional<BatterySection> batterySection() const;
    std::optional<AdapterSection> adapterSection() const;
    std::optional<TopAppsSection> topAppsSection() const;
    std::optional<SleepLine> sleepLine() const;

    QVariantMap inkMap() const;
    QVariantMap sizes() const;
    QVariantMap badgeMap() const;
    QVariantMap chargeMap() const;
    QVariantMap cellMap() const;
    QVariantList tileList() const;
    QVariantMap batteryMap() const;
    QVariantMap adapterMap() const;
    QVariantMap topAppsMap() const;
    QVariantMap sleepLineMap() const;
    QVariantMap actionsMap() const;

    // Makes the types the view uses known to QML (once per process).
    static void registerViewTypes();

public slots:
    // The status badge shows or hides the explanation under the header.
    void toggleExplanation();
    // The default button: closes the popover, then opens the dashboard.
    void openDashboard();
    // Asks the agent for a reading now; the popover stays open.
    void refresh();
    // Closes the popover, then opens the feedback window.
    void reportProblem();
    // Closes the popover, then opens the settings window.
    void openSettings();
    // Ends the application.
    void quit();

signals:
    void changed();
    // The popover should close (before a window opens).
    void closeRequested();

private:
    const WidgetSnapshot* snapshot() const;
    BatteryFigures battery() const;
    std::optional<AdapterFigures> adapter() const;
    Tile flowTile(const WidgetSnapshot& snapshot) const;

    QPointer<AppModel> m_model;
    Surroundings m_surroundings;
    Theme* m_theme;
    bool m_explainStatus = false;
    std::optional<int> m_liveCharge;
    std::optional<AdapterFigures> m_liveAdapter;
    std::optional<BatteryFigures> m_liveBattery;
    std::optional<PowerMode> m_liveMode;
};

} // namespace quillmere
