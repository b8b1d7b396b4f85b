#pragma once

#include "AppMessenger.h"
#include "KeptSettings.h"
#include "PublishedFile.h"

#include "QuillmereCore/CurrentReading.h"
#include "QuillmereCore/NightSummary.h"
#include "QuillmereCore/Settings.h"
#include "QuillmereCore/SharedContainer.h"
#include "QuillmereCore/WidgetReloadPolicy.h"
#include "QuillmereCore/WidgetSnapshot.h"
#include "QuillmereHardware/ChargeLimit.h"
#include "QuillmereRecording/Recorder.h"

#include <QString>
#include <QTimeZone>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

namespace quillmere {

class BatteryStore;
class ChargeLimitSource;
class LocalTime;
class NotificationCenter;
class SnapshotHistory;
struct Settings;

// Turns each recorder step into what the application and the widget see.
// After a step's transaction committed: the widget snapshot, then "recorded",
// then (outside dark wakes) "reload-widget" when the reload policy wants it,
// the step's alerts in the outbox and one "alerts". After a step that started
// a session or sampled apps: the snapshot once more, and last night's alert
// once per night.
//
// publish() and refresh() run one at a time, from whichever thread calls;
// neither throws: failures are logged and end the call.
class Publisher {
public:
    using Clock = std::function<double()>; // seconds since 1970
    using TimeZoneSource = std::function<QTimeZone()>;

    // chargeLimit is read at every snapshot; center carries "recorded" and
    // must outlive the publisher. timeZone is asked at every snapshot, so a
    // change of zone shows in the next one.
    Publisher(std::shared_ptr<BatteryStore> store, SharedContainer container, AppMessenger messenger,
              std::shared_ptr<const ChargeLimitSource> chargeLimit, std::shared_ptr<NotificationCenter> center,
              Clock wallClock, TimeZoneSource timeZone = QTimeZone::systemTimeZone);

    // Called within a recorder step, once its transaction has committed.
    void publish(const Recorder::Outcome& outcome);
    // Called with the final outcome of every step that succeeded.
    void refresh(const Recorder::Outcome& outcome);

private:
    // What a step adds to its snapshot outside dark wakes.
    using Awake = std::function<void(const WidgetSnapshot& snapshot, const Settings& settings)>;
    // What a step reads of the store beside its snapshot, inside the
    // snapshot's read transaction; it must not throw.
    using Beside = std::function<void(const Settings& settings)>;

    // Writes the snapshot with the settings of the moment (running beside,
    // when given, in its read transaction), then runs awake unless the Mac is
    // in a dark wake; logs "<doing> the reading failed" for any error.
    void announce(const Recorder::Outcome& outcome, const char* doing, const Awake& awake, const Beside& beside = {});
    WidgetSnapshot writeSnapshot(const Recorder::Outcome& outcome, const Settings& settings, const Beside& beside);
    void reportNight(const std::optional<NightSummary>& night, const Settings& settings, std::int64_t now);

    std::shared_ptr<BatteryStore> m_store;
    // The recent history every snapshot reads, kept from one step to the next.
    std::shared_ptr<SnapshotHistory> m_history;
    SharedContainer m_container;
    AppMessenger m_messenger;
    std::shared_ptr<const ChargeLimitSource> m_chargeLimit;
    std::shared_ptr<NotificationCenter> m_center;
    Clock m_wallClock;
    TimeZoneSource m_timeZone;
    std::mutex m_lock; // one call at a time, over m_settings, m_reloads and m_published
    KeptSettings m_settings;
    WidgetReloadPolicy m_reloads; // this process's reloads only
    // The widget snapshot's file, rewritten only when its bytes change or
    // someone else touched it.
    PublishedFile m_snapshotFile;

    // The latest snapshot written and what it was made from.
    struct Published {
        Recorder::Outcome outcome; // as handed to publish(): no apps sampled yet
        Settings settings;
        QTimeZone zone;
        ChargeLimit limit;
        std::optional<QString> powerLogReadAt;
        std::int64_t generation = 0; // the store's history generation it was read at
        WidgetSnapshot snapshot;
    };
    std::optional<Published> m_published;
};

// The published reading of a step: the battery's figures, the health check's
// health and condition when the step made one, the thermal level as its
// number and, while plugged in, the charger with the user's nickname for it.
// The charge limit is left absent.
CurrentReading currentReading(const Recorder::Outcome& outcome, const LocalTime& time,
                              const std::map<QString, QString>& chargerNames);

} // namespace quillmere
