#pragma once

#include "BatteryWidgetView.h"
#include "Provider.h"
#include "WidgetPlacements.h"
#include "WidgetWindow.h"

#include "Platform/BootClock/BootClock.h"
#include "Platform/WidgetCenter/WidgetCenter.h"
#include "QuillmereCore/SharedContainer.h"

#include <QList>
#include <QObject>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace quillmere {

// Stands in for the desktop's widget centre: it shows every placed widget in
// a window of its own, asks the provider for a timeline, shows each entry
// from its date, asks again at the timeline's reload date or when a reload of
// the widget's kind is requested, and keeps the placements in the container.
// Lives on the main thread.
class WidgetHost : public QObject {
    Q_OBJECT

public:
    struct Surroundings {
        SharedContainer container;
        Provider provider;
        // Seconds since 1970.
        std::function<double()> now;
    };

    explicit WidgetHost(Surroundings surroundings, QObject* parent = nullptr);
    ~WidgetHost() override;

    // Shows the saved placements; places one of `family` when there are none.
    void start(WidgetFamily family);
    // A new widget of the family, beside the others.
    void place(WidgetFamily family);
    void setFamily(const QString& id, WidgetFamily family);
    void remove(const QString& id);

    // A new timeline now, when kind is the widget's kind; other kinds are not ours.
    void reloadTimelines(const QString& kind);
    // Every placed widget, by kind and family.
    QList<WidgetConfiguration> configurations() const;

    const std::optional<Timeline>& timeline() const { return m_timeline; }
    // The entry the widgets show now.
    std::optional<BatteryEntry> shownEntry() const;
    std::vector<WidgetWindow*> windows() const;

signals:
    // The user removed the last widget: nothing is left to show.
    void emptied();

private:
    struct Placed {
        WidgetPlacement placement;
        std::unique_ptr<BatteryWidgetView> view;
        std::unique_ptr<WidgetWindow> window;
    };

    void reload();
    void showDueEntry();
    void show(WidgetPlacement placement);
    // Beside the widgets already placed, from the top-left of the desktop.
    QPoint nextPosition() const;
    void savePlacements();
    void saveSoon();
    Placed* find(const QString& id);

    Surroundings m_surroundings;
    std::optional<Timeline> m_timeline;
    std::size_t m_shown = 0;
    // Each apart: a window must never outlive the view it shows.
    std::vector<std::unique_ptr<Placed>> m_placed;
    BootClockTimer m_nextEntry;
    BootClockTimer m_reload;
    // Moves come in bursts while a window is dragged: saved once it rests.
    QTimer m_saveTimer;
};

} // namespace quillmere
