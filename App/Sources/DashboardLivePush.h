#pragma once

#include "DashboardSection.h"
#include "LiveTimer.h"

#include "QuillmereHardware/BatteryReading.h"
#include "QuillmereHardware/BatterySource.h"
#include "QuillmereRecording/LiveActivity.h"

#include <QString>

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <optional>

namespace quillmere {

class MachineFeed;

// The dashboard's live figures: once a second, while the page is loaded and
// its window visible, the battery as it is now, the agent's live activity and
// (on the "now" and "performance" sections) the machine's figures go to the
// page's window.appLive. On those two sections each second also asks the
// agent to keep its live feed running. Main thread only.
class DashboardLivePush {
public:
    struct Inputs {
        std::shared_ptr<const BatterySource> battery;
        // The container's "live/activity.json".
        QString activityFile;
        // Posts the "live" signal.
        std::function<void()> postLive;
        // The page is loaded and its window visible.
        std::function<bool()> canPush;
        std::function<DashboardSection()> section;
        // Runs a script in the page.
        std::function<void(const QString&)> run;
        // Seconds since 1970.
        std::function<double()> clock;
        // The processor cores active in the system now.
        std::function<int()> activeCores;
    };

    // Starts the timer at once; machine outlives the push.
    DashboardLivePush(Inputs inputs, MachineFeed& machine, std::unique_ptr<LiveTimer> timer);

    // One push; what the timer runs every second.
    void pushLive();
    // No pushes after this.
    void stop();
    bool isRunning() const { return m_timer->isActive(); }

    // The live object: "ts", "charge", "plugged", "charging", "full", then the
    // battery's figures when known, the adapter's input only while plugged in
    // with both of its figures, then "apps" and "machine" when given.
    static nlohmann::ordered_json liveObject(const BatteryReading& reading, double now,
                                             const std::optional<nlohmann::ordered_json>& apps,
                                             const std::optional<nlohmann::json>& machine);
    // The page's form of the agent's live activity.
    static nlohmann::ordered_json pageApps(const LiveActivity& activity, int cores);
    // The file decoded; none when it is missing, far too large or does not decode.
    static std::optional<LiveActivity> readActivity(const QString& path);
    // "window.appLive && window.appLive(<json>)", with no "<" left in the JSON;
    // none when the object cannot be written.
    static std::optional<QString> script(const nlohmann::ordered_json& live);
    // The cores online now.
    static int onlineCores();

private:
    static bool showsMachine(DashboardSection section);

    Inputs m_inputs;
    MachineFeed& m_machine;
    std::unique_ptr<LiveTimer> m_timer;
};

} // namespace quillmere
