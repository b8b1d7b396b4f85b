#pragma once

#include "QuillmereCore/Alert.h"
#include "QuillmereCore/Settings.h"
#include "QuillmereRecording/AlertText.h"
#include "QuillmereRecording/Recorder.h"
#include "QuillmereStorage/BatteryStore.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace quillmere {

// Decides which notifications one recording step deserves: a change of
// battery health, cycle count or condition, a low battery, and an unusually
// high draw on battery. Meant for steps outside dark wakes.
//
// Two markers in the store's meta table carry over between steps: "low_alert"
// makes the low-battery alert fire once per low spell, "high_draw_alert" keeps
// the high-draw alert to one per 30 minutes. Checking never writes them: it
// returns the changes with the alerts, and the caller stores them with
// markDelivered() once the alerts are safely in the outbox. An alert that never
// reached the outbox thus leaves its marker as it was, and the next step
// raises it again.
//
// Holds no state of its own; every call reads the store afresh and throws its
// DatabaseError.
class AlertChecker {
public:
    using HighDraw = quillmere::HighDraw;

    // What the step's alerts change in the markers; empty fields change nothing.
    struct Markers {
        std::optional<QString> lowAlert; // "1" entering a low spell, "0" leaving an announced one
        std::optional<std::int64_t> highDrawAlertAt; // the step's time, when it raised the high-draw alert

        bool empty() const { return !lowAlert && !highDrawAlertAt; }
        friend bool operator==(const Markers&, const Markers&) = default;
    };

    struct Check {
        // Zero to five: health, cycles, condition, low battery, high draw.
        std::vector<Alert> alerts;
        Markers markers;
    };

    // Seconds without a second high-draw alert.
    static constexpr std::int64_t highDrawCooldown = 1800;

    explicit AlertChecker(std::shared_ptr<BatteryStore> store);

    // The step's alerts in the settings' language, and the marker changes
    // they imply. Reads the store, writes nothing.
    Check alerts(const Recorder::Outcome& outcome, const Settings& settings);

    // Stores the changes in one transaction. Call it after every alert of the
    // check has been put in the outbox, even when there were none (leaving a
    // low spell changes a marker without an alert); skip it when posting failed.
    void markDelivered(const Markers& markers);

    // The high-draw test at step time ts: the mean system power of the last
    // five and a half minutes of readings, all on battery, awake and with a
    // draw, spanning at least four minutes; the apps that used most energy
    // since; and the time left at that draw from the step's battery reading.
    // Leaves `usual` empty.
    std::optional<HighDraw> highDraw(std::int64_t ts, const Recorder::Outcome& outcome);

    // The median on-battery system power, in watts, over the week before ts
    // (leaving out its last 10 minutes); the upper middle for an even count.
    // None with fewer than 30 readings to go by.
    std::optional<double> usualDraw(std::int64_t ts);

private:
    // The draw of the readings window, without its apps, and where the window starts.
    struct MeasuredDraw {
        HighDraw finding;
        std::int64_t from = 0;
    };
    std::optional<MeasuredDraw> measuredDraw(std::int64_t ts, const Recorder::Outcome& outcome);
    // Names the apps that used most energy since from.
    void nameApps(HighDraw& finding, std::int64_t from);

    std::optional<QString> lowBatteryChange(const Recorder::Outcome& outcome, const Settings& settings);
    bool cooledDown(std::int64_t ts);

    std::shared_ptr<BatteryStore> m_store;
};

} // namespace quillmere
