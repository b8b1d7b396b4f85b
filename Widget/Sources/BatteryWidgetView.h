#pragma once

#include "BatteryEntry.h"
#include "WidgetFamily.h"
#include "WidgetStrings.h"

#include <QColor>
#include <QObject>
#include <QTimer>
#include <QVariantList>
#include <QVariantMap>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace quillmere {

// Everything the widget shows for one entry in one size: the charge and its
// state, the battery cell, the reading's age or its delay, the last night or
// the battery's health, and in the medium size four figure tiles; without a
// snapshot the invitation to open the application. BatteryWidget.qml lays it
// out from the context property "widget". The age counts on by itself each
// minute between entries. Lives on the main thread.
class BatteryWidgetView : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool hasSnapshot READ hasSnapshot NOTIFY changed)
    Q_PROPERTY(bool small READ small NOTIFY changed)
    Q_PROPERTY(bool rightToLeft READ rightToLeft NOTIFY changed)
    Q_PROPERTY(QString connectText READ connectText NOTIFY changed)
    // "backgroundTop", "backgroundBottom", "secondary", "tertiary", "tile",
    // "mint", "amber", "blue", "red".
    Q_PROPERTY(QVariantMap palette READ paletteMap CONSTANT)
    // The glow in the top-left corner; transparent without a snapshot.
    Q_PROPERTY(QColor glow READ glow NOTIFY changed)
    // "device" (empty in the small size), "dot", "age", "ageColor".
    Q_PROPERTY(QVariantMap header READ headerMap NOTIFY changed)
    Q_PROPERTY(int charge READ charge NOTIFY changed)
    // "text", "color".
    Q_PROPERTY(QVariantMap mode READ modeMap NOTIFY changed)
    Q_PROPERTY(QColor cellTint READ cellTint NOTIFY changed)
    // "symbol", "text", "color"; empty when no recent night shows.
    Q_PROPERTY(QVariantMap night READ nightMap NOTIFY changed)
    // "title", "figure", "figureColor", "cycles", "unit".
    Q_PROPERTY(QVariantMap health READ healthMap NOTIFY changed)
    // Four of "name", "title", "value", "unit", "tint".
    Q_PROPERTY(QVariantList metrics READ metricList NOTIFY changed)

public:
    // One figure tile of the medium size.
    struct Metric {
        QString name; // "health", "cycles", "power", "left"
        QString title;
        QString value;
        QString unit;
        QColor tint;
        friend bool operator==(const Metric&, const Metric&) = default;
    };

    // Past its stale limit, a reading shows as delayed only this much later.
    static constexpr std::int64_t delayedAfterStale = 1800;
    // A night is shown while it ended at most this many seconds ago.
    static constexpr std::int64_t recentNightSeconds = 71999;

    // now gives seconds since 1970 for the reading's live age.
    BatteryWidgetView(BatteryEntry entry, WidgetFamily family, std::function<double()> now,
                      QObject* parent = nullptr);

    const BatteryEntry& entry() const { return m_entry; }
    void setEntry(BatteryEntry entry);
    WidgetFamily family() const { return m_family; }
    void setFamily(WidgetFamily family);

    WidgetStrings text() const;
    bool hasSnapshot() const;
    bool small() const;
    bool rightToLeft() const;
    QString connectText() const;
    QColor glow() const;

    // No snapshot, or more than its stale limit and delayedAfterStale
    // seconds between the reading and the entry's date.
    bool delayed() const;
    // The reading's age at the current time, or the delay's text.
    QString ageText() const;
    int charge() const;
    // "At charge limit" while held there, else the snapshot's mode.
    QString modeKey() const;
    QColor modeColor() const;
    QColor cellTint() const;
    // The snapshot's night when it was measured and is recent at the entry's date.
    std::optional<NightSummary> recentNight() const;
    std::vector<Metric> metrics() const;

    // White from 80 %, amber from 70 %, red below.
    static QColor healthColor(std::int64_t health);
    // "2h 30m", "45m"; in Arabic "2 س 30 د", "45 د". None when the minutes
    // are no finite 64-bit number.
    static std::optional<QString> duration(double hours, bool arabic);
    // The age of a reading `seconds` old: "now", "5 min ago", "2 hr ago",
    // "3 days ago", with Latin digits in both languages.
    static QString ageText(double seconds, bool arabic);

    QVariantMap paletteMap() const;
    QVariantMap headerMap() const;
    QVariantMap modeMap() const;
    QVariantMap nightMap() const;
    QVariantMap healthMap() const;
    QVariantList metricList() const;

    // Makes the types the view uses known to QML (once per process).
    static void registerViewTypes();

signals:
    void changed();

private:
    const WidgetSnapshot* snapshot() const;
    void scheduleTick();

    BatteryEntry m_entry;
    WidgetFamily m_family;
    std::function<double()> m_now;
    QTimer m_tick;
};

} // namespace quillmere
