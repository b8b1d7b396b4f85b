#pragma once

#include "Platform/WidgetCenter/WidgetCenter.h"
#include "QuillmereCore/SharedContainer.h"
#include "Shared/LiveCharge.h"

#include <QObject>

#include <functional>
#include <limits>
#include <memory>
#include <optional>

namespace quillmere {

class DisplaySleep;
class NotificationCenter;
class SystemRoot;

// Governs the application's requests to reload the widget: on a new
// snapshot and on a change of the charge or the plugged state it asks for a
// reload, merges requests that come close together, keeps reloads at least
// spacing seconds apart and minimumDelay after the request, asks for none
// while the display sleeps or no widget of ours is placed, and checks
// answerCheck seconds after each reload that the widget stamped a new
// timeline; after missesBeforeBackOff unanswered reloads in a row it stands
// back for backOff seconds. Lives on the main thread.
class WidgetRefresher : public QObject {
    Q_OBJECT

public:
    // What the refresher works through besides the container.
    struct Surroundings {
        // Seconds since 1970.
        std::function<double()> now;
        std::shared_ptr<DisplaySleep> display;
        // The placed widgets.
        std::shared_ptr<WidgetCenter> widgets;
        // Where the system posts its power-source changes; none: only
        // requests from outside.
        std::shared_ptr<NotificationCenter> powerNotifications;
        std::function<std::optional<LiveCharge::Reading>()> liveCharge;
        // Runs work on this thread after the delay in seconds, unless the
        // refresher is gone by then; by default a timer of the refresher's.
        std::function<void(double seconds, std::function<void()> work)> after;
    };

    static constexpr double spacing = 5;
    static constexpr double minimumDelay = 2;
    static constexpr double answerCheck = 60;
    static constexpr int missesBeforeBackOff = 3;
    static constexpr double backOff = 1800;
    static constexpr double placementInterval = 600;
    // A timeline stamped this long before a reload still answers it: the
    // stamp holds whole seconds.
    static constexpr double stampTolerance = 1;

    WidgetRefresher(SharedContainer container, std::function<void()> reload, Surroundings surroundings,
                    QObject* parent = nullptr);
    ~WidgetRefresher() override;

    // The application's refresher: the widget host on the session bus, the
    // session's screen saver, and the power changes of the machine at root
    // (a Linux machine's from its kernel and login manager).
    static std::unique_ptr<WidgetRefresher> forApplication(const SharedContainer& container, const SystemRoot& root,
                                                           std::shared_ptr<NotificationCenter> notifications);
    // Asks the widget host for new timelines of our widget at once, past
    // every rule of the refresher: the agent's "reload-widget".
    static void reloadTimelinesNow();

    // Follows the power-source changes; a second call does nothing.
    void start();
    // Asks for a reload; the refresher decides whether and when.
    void request();

    // When the widget stamped its last timeline, seconds since 1970; none
    // when the stamp is missing, unreadable or no number.
    static std::optional<double> lastTimeline(const SharedContainer& container);

    bool pending() const { return m_pending; }
    int misses() const { return m_misses; }
    double backedOffUntil() const { return m_backedOffUntil; }
    bool widgetPlaced() const { return m_widgetPlaced; }
    const std::optional<LiveCharge::Reading>& shownCharge() const { return m_shownCharge; }

private:
    void powerSourcesChanged();
    void refreshPlacement();
    void fire();
    void check(double sent);

    static constexpr double distantPast = -std::numeric_limits<double>::max();

    SharedContainer m_container;
    std::function<void()> m_reload;
    Surroundings m_surroundings;
    std::optional<int> m_source;
    std::optional<LiveCharge::Reading> m_shownCharge;
    double m_lastRequest = distantPast;
    bool m_pending = false;
    int m_misses = 0;
    double m_backedOffUntil = distantPast;
    bool m_widgetPlaced = true;
    double m_placedCheckedAt = distantPast;
};

} // namespace quillmere
