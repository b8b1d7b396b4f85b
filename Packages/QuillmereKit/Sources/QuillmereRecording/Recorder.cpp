#include "QuillmereRecording/Recorder.h"

#include "QuillmereCore/Logger.h"
#include "QuillmereRecording/AppGrouping.h"
#include "QuillmereRecording/PowerLogAndSweep.h"
#include "QuillmereRecording/ReadingPolicy.h"
#include "QuillmereRecording/RecordingLog.h"

#include <QDateTime>

#include <exception>
#include <future>

namespace quillmere {

namespace {

constexpr std::int64_t longestSessionGap = 600;
constexpr std::int64_t healthCheckRefresh = 600;
constexpr double batteryReportLifetime = 3600;
constexpr std::int64_t appActivityKept = 90 * 86400;
constexpr std::int64_t sweepInterval = 60;

ReadingRecord readingOf(std::int64_t ts, const BatteryReading& battery, PowerMode mode, bool darkWake,
                        const Temperatures& temperatures, std::optional<ThermalPressure> thermal)
{
    ReadingRecord reading{.ts = ts, .charge = battery.chargePercent, .mode = mode};
    reading.darkWake = darkWake;
    reading.remainingMAh = battery.remainingMAh;
    reading.fullChargeMAh = battery.fullChargeMAh;
    reading.voltageMV = battery.voltageMV;
    reading.amperageMA = battery.amperageMA;
    reading.batteryMilliwatts = battery.batteryMilliwatts();
    reading.systemMilliwatts = battery.systemMilliwatts;
    reading.notChargingReason = battery.notChargingReason;
    if (thermal)
        reading.thermal = static_cast<std::int64_t>(*thermal);
    reading.thermallyLimitedSeconds = battery.thermallyLimitedSeconds;
    reading.batteryTemperature = temperatures.battery;
    reading.chipTemperature = temperatures.chip;
    return reading;
}

SleepBlockerRecord liveBlocker(const SleepBlocker& blocker, std::int64_t ts)
{
    // An assertion without a start, or one dated after the step (a clock that
    // disagrees), is known only from now on.
    const bool knownStart = blocker.since > 0 && blocker.since <= ts;
    return SleepBlockerRecord{
        .source = SleepBlockerRecord::Source::live,
        .holder = blocker.process,
        .onBehalfOf = blocker.onBehalfOf,
        .type = blocker.type,
        .name = blocker.name,
        .start = knownStart ? blocker.since : ts,
        .end = ts,
    };
}

} // namespace

Recorder::Recorder(Hardware hardware, std::shared_ptr<BatteryStore> store, QTimeZone timeZone)
    : m_hardware(std::move(hardware))
    , m_store(std::move(store))
    , m_timeZone(std::move(timeZone))
    , m_context(std::make_unique<QObject>())
{
    m_thread.setObjectName(QStringLiteral("recorder"));
    m_context->moveToThread(&m_thread);
    m_thread.start();
}

Recorder::~Recorder()
{
    m_thread.quit();
    m_thread.wait();
}

Recorder::Outcome Recorder::record(double at, const Saved& saved)
{
    // A step asked for from the recorder's own thread (from inside `saved`)
    // would wait for itself.
    if (QThread::currentThread() == &m_thread)
        return step(at, saved);

    auto promise = std::make_shared<std::promise<Outcome>>();
    std::future<Outcome> outcome = promise->get_future();
    QMetaObject::invokeMethod(
        m_context.get(),
        [this, promise, at, &saved] {
            try {
                promise->set_value(step(at, saved));
            } catch (...) {
                promise->set_exception(std::current_exception());
            }
        },
        Qt::QueuedConnection);
    return outcome.get();
}

Recorder::Outcome Recorder::step(double at, const Saved& saved)
{
    const auto ts = static_cast<std::int64_t>(at);
    const BatteryReading battery = m_hardware.battery->read();
    const SystemState system = m_hardware.system->read();
    const bool darkWake = !system.hasGraphics;
    const PowerMode mode = powerMode(battery.isPluggedIn, battery.isCharging, battery.isFullyCharged);
    Temperatures temperatures = m_hardware.temperatures->read();
    if (!temperatures.battery)
        temperatures.battery = battery.temperature;
    const std::optional<ThermalPressure> thermal = m_hardware.thermalPressure->read();
    const ReadingRecord reading = readingOf(ts, battery, mode, darkWake, temperatures, thermal);
    const std::optional<HealthCheck> healthCheck = currentHealthCheck(battery, at);
    const std::int64_t lastSleepOrBoot =
        system.lastSleepOrBoot ? static_cast<std::int64_t>(*system.lastSleepOrBoot) : 0;
    const std::vector<SleepBlocker> blockers = m_hardware.sleepBlockers->read();

    Outcome outcome{
        .ts = ts,
        .battery = battery,
        .mode = mode,
        .darkWake = darkWake,
        .healthCheck = healthCheck,
        .temperatures = temperatures,
        .thermal = thermal,
    };
    // Everything the step stores goes in one transaction, the reads that
    // decide it included. The app sweep and the daily clean-up are parts of
    // it that fail on their own: the reading stands without them, and their
    // error fails the step once the reading is published.
    std::optional<SessionRecord> openAtStart;
    std::optional<MissedStretch> missed;
    bool powerLogDue = false;
    std::optional<StoredSweep> sweep;
    std::exception_ptr followUpError;
    m_store->transaction([&] {
        outcome.previousHealthCheck = m_store->latestHealthCheck();
        // The session an earlier run of the agent left open is looked up once
        // per run, at the first step that gets this far.
        if (!m_lookedForMissedStretch) {
            openAtStart = m_store->openSession();
            m_lookedForMissedStretch = true;
        }
        const std::optional<ReadingRecord> latest = m_store->latestReading();
        const Written written =
            writeStep(reading, battery, lastSleepOrBoot, latest, healthCheck, outcome.previousHealthCheck, blockers);
        outcome.startedSession = written.startedSession;
        outcome.savedReading = written.savedReading;

        const std::optional<std::int64_t> latestTs = latest ? std::optional(latest->ts) : std::nullopt;
        const PowerLogAndSweep powerLogAndSweep =
            PowerLogAndSweep::after(written.startedSession, darkWake, latestTs, lastSleepOrBoot);
        missed = written.startedSession ? missedStretch(openAtStart, ts) : std::nullopt;
        powerLogDue = isPowerLogDue(ts, powerLogAndSweep.forcePowerLog, missed);
        followUpError = followUp([&] {
            if (powerLogAndSweep.sweepApps)
                sweep = sampleAppsIfDue(ts, mode, temperatures.chip);
        });
        // The clean-up comes after the power log's import, which may bring
        // old entries: when the log is due, it runs with the import.
        if (!followUpError && !powerLogDue)
            followUpError = followUp([&] { dailyUpkeep(at); });
    });
    // Only once they are committed: a sweep rolled back leaves them to the next.
    if (sweep) {
        for (auto& [app, path] : sweep->changedPaths)
            m_storedAppPaths.insert_or_assign(app, std::move(path));
    }
    saved(outcome);

    // The system's log is read after the figures are out: it can be slow.
    if (powerLogDue)
        readPowerLog(ts, missed, !followUpError);
    if (followUpError)
        std::rethrow_exception(followUpError);
    outcome.sampledApps = sweep.has_value();
    return outcome;
}

std::exception_ptr Recorder::followUp(const std::function<void()>& body)
{
    try {
        m_store->database().part(body);
    } catch (...) {
        // SQLite ended the whole transaction: the step's own writes are gone too.
        if (!m_store->database().inTransaction())
            throw;
        return std::current_exception();
    }
    return nullptr;
}

Recorder::Written Recorder::writeStep(const ReadingRecord& reading, const BatteryReading& battery,
                                      std::int64_t lastSleepOrBoot, const std::optional<ReadingRecord>& latest,
                                      const std::optional<HealthCheck>& healthCheck,
                                      const std::optional<HealthCheck>& previousHealthCheck,
                                      const std::vector<SleepBlocker>& blockers)
{
    Written written;
    written.startedSession = keepSession(reading, battery, lastSleepOrBoot);
    written.savedReading = ReadingPolicy::shouldSave(reading, latest);
    if (written.savedReading)
        m_store->saveReading(reading);
    if (healthCheck)
        recordHealthCheck(*healthCheck, previousHealthCheck);
    for (const SleepBlocker& blocker : blockers)
        m_store->recordLiveBlocker(blocker.id, liveBlocker(blocker, reading.ts));
    return written;
}

bool Recorder::keepSession(const ReadingRecord& reading, const BatteryReading& battery,
                           std::int64_t lastSleepOrBoot)
{
    if (std::optional<SessionRecord> open = m_store->openSession()) {
        // A session is one power mode and one dark-wake state, without a long
        // gap, a clock that went back, or a sleep or boot inside it.
        const std::int64_t gap = reading.ts - open->last;
        const bool continues = open->mode == reading.mode && open->darkWake == reading.darkWake && gap >= 0
            && gap <= longestSessionGap && open->last >= lastSleepOrBoot;
        if (continues) {
            open->last = reading.ts;
            open->endCharge = battery.chargePercent;
            open->endMAh = battery.remainingMAh;
            m_store->saveSession(*open);
            return false;
        }
        // It ends at its own last reading, not at this step.
        open->end = open->last;
        m_store->saveSession(*open);
    }
    m_store->saveSession(
        SessionRecord::opening(reading.ts, reading.mode, reading.darkWake, battery.chargePercent, battery.remainingMAh));
    return true;
}

std::optional<HealthCheck> Recorder::currentHealthCheck(const BatteryReading& battery, double at)
{
    // The report is a slow external command: read it once an hour, or sooner
    // when the cycle count moves on or the clock went back. A failed read
    // waits its hour as well and keeps the last good report, however old; a
    // failure is logged once, not at every attempt.
    const bool fresh = m_reportAttempt && at >= m_reportAttempt->at
        && at - m_reportAttempt->at < batteryReportLifetime && m_reportAttempt->cycles == battery.cycleCount;
    if (!fresh) {
        m_reportAttempt = ReportAttempt{at, battery.cycleCount};
        try {
            m_report = m_hardware.batteryReport->read();
            m_reportFailure.clear();
        } catch (const std::exception& error) {
            const QString failure = QString::fromUtf8(error.what());
            if (failure != m_reportFailure)
                qCCritical(recordingLog, "Battery report unavailable: %s", error.what());
            m_reportFailure = failure;
        }
    }
    if (!m_report)
        return std::nullopt;
    const std::optional<std::int64_t> health =
        m_report->maximumCapacityPercent ? m_report->maximumCapacityPercent : battery.healthPercent();
    if (!health)
        return std::nullopt;
    return HealthCheck{
        .ts = static_cast<std::int64_t>(at),
        .health = *health,
        .cycles = battery.cycleCount,
        .condition = m_report->condition,
        .fullChargeMAh = battery.fullChargeMAh,
        .nominalMAh = battery.nominalMAh,
        .designMAh = battery.designMAh,
    };
}

void Recorder::recordHealthCheck(const HealthCheck& check, const std::optional<HealthCheck>& previous)
{
    // One row per local day while nothing changes, refreshed at most every
    // ten minutes; any change of health, cycles or condition is a new row.
    if (previous && previous->health == check.health && previous->cycles == check.cycles
        && previous->condition == check.condition && localDay(previous->ts) == localDay(check.ts)) {
        if (check.ts - previous->ts < healthCheckRefresh)
            return;
        m_store->saveHealthCheck(check, previous->ts);
        return;
    }
    m_store->saveHealthCheck(check);
}

void Recorder::dailyUpkeep(double at)
{
    const auto ts = static_cast<std::int64_t>(at);
    const QDate day = localDay(ts);
    const QString dayText = QStringLiteral("%1-%2-%3")
                                .arg(day.year(), 4, 10, QLatin1Char('0'))
                                .arg(day.month(), 2, 10, QLatin1Char('0'))
                                .arg(day.day(), 2, 10, QLatin1Char('0'));
    if (m_store->meta(MetaKey::upkeepDay) == dayText)
        return;
    // The day is written only after the deletion, so a failed one is tried
    // again at the next step.
    m_store->deleteAppActivity(ts - appActivityKept);
    m_store->setMeta(MetaKey::upkeepDay, dayText);
}

QDate Recorder::localDay(std::int64_t ts) const
{
    return QDateTime::fromSecsSinceEpoch(ts, m_timeZone).date();
}

std::optional<Recorder::StoredSweep> Recorder::sampleAppsIfDue(std::int64_t ts, PowerMode mode,
                                                              std::optional<double> chipTemperature)
{
    // Read from the store, so that sweeps stay a minute apart across restarts;
    // a clock that went back waits as well.
    const std::optional<std::int64_t> last = m_store->latestSweepTime();
    if (last && ts - *last < sweepInterval)
        return std::nullopt;
    ProcessActivity activity;
    try {
        activity = m_hardware.processes->sample().result();
    } catch (const std::exception& error) {
        qCCritical(recordingLog, "App sample skipped: %s", error.what());
        return std::nullopt;
    }
    AppGrouping::Grouped grouped = m_grouper.group(activity.processes);
    // The step's time, not the sample's: the sweep belongs to this step.
    const AppSweep sweep{
        .ts = ts,
        .mode = mode,
        .apps = std::move(grouped.apps),
        .chipTemperature = chipTemperature,
        .machine = machineState(m_hardware.machine->read()),
    };
    StoredSweep stored;
    for (auto& [app, path] : grouped.iconPaths) {
        const auto known = m_storedAppPaths.find(app);
        if (known == m_storedAppPaths.end() || known->second != path)
            stored.changedPaths.emplace(app, std::move(path));
    }
    m_store->saveSweep(sweep);
    m_store->rememberAppPaths(stored.changedPaths);
    return stored;
}

MachineState Recorder::machineState(const MachineActivity& activity)
{
    MachineState state;
    if (activity.memory) {
        const SystemStats::Memory& memory = *activity.memory;
        if (memory.pressure) {
            // The levels of the system's own scale, which has no 3.
            state.memoryPressure = *memory.pressure == QLatin1String("critical") ? 4
                : *memory.pressure == QLatin1String("warning")                  ? 2
                                                                                 : 1;
        }
        if (memory.total > 0) {
            const double total = static_cast<double>(memory.total);
            state.memoryUsed = static_cast<double>(memory.used) / total * 100;
            state.memoryCompressed = static_cast<double>(memory.compressed) / total * 100;
        }
        state.swapMB = static_cast<std::int64_t>(memory.swapUsed / (1024 * 1024));
    }
    state.appsOpen = activity.appsOpen;
    state.idleSeconds = activity.idleSeconds;
    if (activity.frontPath)
        state.frontApp = AppGrouping::appName(*activity.frontPath);
    return state;
}

} // namespace quillmere
