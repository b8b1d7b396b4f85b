#pragma once

#include "QuillmereHardware/BatteryReading.h"
#include "QuillmereHardware/BatteryReport.h"
#include "QuillmereHardware/Hardware.h"
#include "QuillmereHardware/Temperatures.h"
#include "QuillmereHardware/ThermalPressure.h"
#include "QuillmereRecording/AppGrouper.h"
#include "QuillmereRecording/HistoryBackfill.h"
#include "QuillmereStorage/BatteryStore.h"

#include <QThread>
#include <QTimeZone>

#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace quillmere {

// Turns one moment of the machine into history. The agent owns one and calls
// record() once a minute, after power notifications and on request; nothing
// else writes measured battery history.
//
// A step reads the battery and the machine, then writes the session
// bookkeeping, the reading (when the reading policy keeps it), the day's
// health check, the live sleep blockers, the app sweep and the daily
// clean-up in one transaction, hands the outcome to the caller's `saved`, and
// only then reads the system's power log when that is due, so the published
// figures never wait for it. The sweep and the clean-up fail on their own:
// the step's own writes stand without them.
//
// Steps run one at a time on the recorder's own thread, whichever thread asks.
class Recorder {
public:
    // What one step read and did.
    struct Outcome {
        std::int64_t ts = 0; // whole seconds since 1970
        BatteryReading battery;
        PowerMode mode = PowerMode::onBattery;
        bool darkWake = false; // no graphics: the machine is in a dark wake
        bool startedSession = false;
        bool savedReading = false;
        bool sampledApps = false; // always false in the copy handed to `saved`
        std::optional<HealthCheck> healthCheck = std::nullopt; // this step's, stored or not
        std::optional<HealthCheck> previousHealthCheck = std::nullopt; // the newest before the step
        Temperatures temperatures; // the battery's filled from the battery reading when the sensors have none
        std::optional<ThermalPressure> thermal = std::nullopt;
        friend bool operator==(const Outcome&, const Outcome&) = default;
    };

    // A stretch of time the agent did not record: from the last step of an
    // earlier run, whose session was left open, to the step of this run that
    // opened a new session.
    struct MissedStretch {
        std::int64_t from = 0;
        std::int64_t to = 0;
        // The state at `from`, known from the open session; none when that was
        // a dark wake (the charge then says nothing about the awake machine).
        std::optional<HistoryBackfill::Point> start = std::nullopt;
        friend bool operator==(const MissedStretch&, const MissedStretch&) = default;
    };

    // The stretch between open, the session an earlier run left open, and a
    // new session at newSessionAt; none when there was none, when it was
    // imported, or when at most two minutes passed (an ordinary restart).
    static std::optional<MissedStretch> missedStretch(const std::optional<SessionRecord>& open,
                                                      std::int64_t newSessionAt);

    // Called on the recorder's thread with the step's outcome once its
    // transaction has committed; the step waits for it. Must not throw.
    using Saved = std::function<void(const Outcome&)>;

    // The time zone decides where local days begin, for the health checks and
    // the daily clean-up. Starts the recorder's thread; reads nothing.
    Recorder(Hardware hardware, std::shared_ptr<BatteryStore> store, QTimeZone timeZone);
    // Waits for a running step to finish.
    ~Recorder();

    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;

    // One step at `at` (seconds since 1970), run on the recorder's thread while
    // the caller waits. Returns the final outcome, or rethrows the first error
    // of the battery read, of a store operation or of a follow-up; after a
    // follow-up's error `saved` has already run and the reading stays stored.
    Outcome record(double at, const Saved& saved);

    // The machine's figures as an app sweep stores them: memory pressure as a
    // level (1 normal, 2 warning, 4 critical), memory in use and compressed as
    // percentages of the total, swap in whole MiB, the front app by name.
    static MachineState machineState(const MachineActivity& activity);

private:
    // When the battery report was last read, good or not, and at which
    // cycle count.
    struct ReportAttempt {
        double at = 0;
        std::optional<std::int64_t> cycles;
    };
    struct Written {
        bool startedSession = false;
        bool savedReading = false;
    };

    Outcome step(double at, const Saved& saved);
    Written writeStep(const ReadingRecord& reading, const BatteryReading& battery, std::int64_t lastSleepOrBoot,
                      const std::optional<ReadingRecord>& latest, const std::optional<HealthCheck>& healthCheck,
                      const std::optional<HealthCheck>& previousHealthCheck, const std::vector<SleepBlocker>& blockers);
    // Continues the open session or closes it and opens a new one; true when a
    // new one was opened.
    bool keepSession(const ReadingRecord& reading, const BatteryReading& battery, std::int64_t lastSleepOrBoot);
    std::optional<HealthCheck> currentHealthCheck(const BatteryReading& battery, double at);
    // previous is the newest stored before the step.
    void recordHealthCheck(const HealthCheck& check, const std::optional<HealthCheck>& previous);
    void dailyUpkeep(double at);
    QDate localDay(std::int64_t ts) const;

    // The power-log import's body, inside one transaction, and the rebuilds it runs.
    void importPowerLog(std::int64_t ts, const std::vector<PowerLogEntry>& entries,
                        const std::optional<MissedStretch>& missed);
    // The one-time rebuild of the history before the first measured session.
    void backfillIfNeeded(const std::vector<PowerLogEntry>& entries);
    // The rebuild of a stretch the agent missed, unless a session reaches into it.
    void fill(const MissedStretch& missed, const std::vector<PowerLogEntry>& entries);
    void save(const std::vector<HistoryBackfill::Rebuilt>& rebuilt);

    // Whether the power-log import with the rebuild of unmeasured history is
    // due: every half hour, or at once when forced (after a wake) or when a
    // missed stretch waits to be filled.
    bool isPowerLogDue(std::int64_t ts, bool force, const std::optional<MissedStretch>& missed);
    // The import itself, in a transaction of its own, with the daily clean-up
    // after it when withUpkeep. missed is the stretch an earlier run of the
    // agent left unrecorded, found from the session it left open. A log that
    // cannot be read is logged and counts as an attempt; a store error rolls
    // the whole import back and is thrown.
    void readPowerLog(std::int64_t ts, const std::optional<MissedStretch>& missed, bool withUpkeep);
    // A sweep written in the step's transaction, with the apps' paths it
    // stored, remembered only once the transaction has committed.
    struct StoredSweep {
        std::map<QString, QString> changedPaths;
    };
    // The app sweep, at most one a minute however often steps come: the
    // apps' share of a process sample, stored with the chip's temperature and
    // the machine's state. None when no sweep was due or the sample failed
    // (logged and skipped); a store error is thrown. The chip's temperature is
    // the step's own: the sweep belongs to the step.
    std::optional<StoredSweep> sampleAppsIfDue(std::int64_t ts, PowerMode mode, std::optional<double> chipTemperature);
    // Runs body as a part of the step's transaction and returns its error;
    // an error that ended the whole transaction is thrown instead.
    std::exception_ptr followUp(const std::function<void()>& body);

    Hardware m_hardware;
    std::shared_ptr<BatteryStore> m_store;
    QTimeZone m_timeZone;
    std::optional<BatteryReport> m_report; // the last good one
    std::optional<ReportAttempt> m_reportAttempt;
    QString m_reportFailure; // the failure last logged; empty after a good read
    QString m_powerLogFailure; // likewise for the power log
    bool m_lookedForMissedStretch = false;
    // The apps' paths this recorder stored: a sweep writes only those that
    // changed since. Nothing else writes or removes them.
    std::map<QString, QString> m_storedAppPaths;
    // Knows the apps of the processes of the last sweep.
    AppGrouper m_grouper;

    QThread m_thread;
    std::unique_ptr<QObject> m_context; // lives on m_thread; steps are posted to it
};

} // namespace quillmere
