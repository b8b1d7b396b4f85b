#include "Publisher.h"
#include "AgentLog.h"

#include "QuillmereCore/AlertOutbox.h"
#include "QuillmereCore/Logger.h"
#include "QuillmereCore/NightAlert.h"
#include "QuillmereCore/Settings.h"
#include "QuillmereCore/SettingsStore.h"
#include "QuillmereCore/Signal.h"
#include "QuillmereHardware/ChargeLimitSource.h"
#include "QuillmereRecording/AlertChecker.h"
#include "QuillmereReports/LocalTime.h"
#include "QuillmereReports/Reports.h"
#include "QuillmereReports/SnapshotHistory.h"
#include "QuillmereStorage/BatteryStore.h"

#include <exception>
#include <optional>

namespace quillmere {
namespace {

// The stored end of the last reported night: a decimal integer, a leading
// sign allowed; anything else counts as no night reported yet.
std::optional<std::int64_t> storedTime(const std::optional<QString>& text)
{
    return text ? metaInteger(*text) : std::nullopt;
}

std::optional<CurrentReading::Charger> charger(const std::optional<PowerSource>& power,
                                               const std::map<QString, QString>& chargerNames)
{
    if (!power)
        return std::nullopt;
    const auto nickname = chargerNames.find(power->signature);
    const std::optional<PowerSource::Port>& port = power->port;
    return CurrentReading::Charger {
        power->name,
        power->maker,
        power->kind,
        power->voltageMV,
        power->currentMA,
        power->watts,
        power->offeredVoltagesMV,
        power->inputMilliwatts,
        power->inputMV,
        port ? port->kind : std::nullopt,
        port ? port->number : std::nullopt,
        port ? port->negotiation : std::nullopt,
        port ? port->pdRevision : std::nullopt,
        power->signature,
        nickname == chargerNames.end() ? QString() : nickname->second,
    };
}

} // namespace

CurrentReading currentReading(const Recorder::Outcome& outcome, const LocalTime& time,
                              const std::map<QString, QString>& chargerNames)
{
    const BatteryReading& battery = outcome.battery;
    const std::optional<HealthCheck>& check = outcome.healthCheck;
    CurrentReading reading(outcome.ts, time.iso(outcome.ts),
                           check ? check->health : battery.healthPercent().value_or(0), battery.cycleCount,
                           check ? check->condition : QString(), battery.chargePercent, battery.isCharging,
                           battery.isFullyCharged, battery.isPluggedIn, charger(battery.power, chargerNames),
                           {outcome.temperatures.chip, outcome.temperatures.battery, outcome.temperatures.ssd});
    reading.remainingMAh = battery.remainingMAh;
    reading.fullMAh = battery.fullChargeMAh;
    reading.nominalMAh = battery.nominalMAh;
    reading.designMAh = battery.designMAh;
    reading.voltageMV = battery.voltageMV;
    reading.amperageMA = battery.amperageMA;
    reading.batteryMW = battery.batteryMilliwatts();
    reading.systemMW = battery.systemMilliwatts;
    reading.notChargingReason = battery.notChargingReason;
    if (outcome.thermal)
        reading.thermal = static_cast<std::int64_t>(*outcome.thermal);
    reading.thermalLimitedS = battery.thermallyLimitedSeconds;
    reading.designCycles = battery.designCycleCount;
    return reading;
}

Publisher::Publisher(std::shared_ptr<BatteryStore> store, SharedContainer container, AppMessenger messenger,
                     std::shared_ptr<const ChargeLimitSource> chargeLimit, std::shared_ptr<NotificationCenter> center,
                     Clock wallClock, TimeZoneSource timeZone)
    : m_store(std::move(store))
    , m_history(std::make_shared<SnapshotHistory>(m_store))
    , m_container(std::move(container))
    , m_messenger(std::move(messenger))
    , m_chargeLimit(std::move(chargeLimit))
    , m_center(std::move(center))
    , m_wallClock(std::move(wallClock))
    , m_timeZone(std::move(timeZone))
    // Only the application writes the file: read again once it changed.
    , m_settings(SettingsStore(m_container, *m_center))
    // Rewritten after every reading from the history: no need to wait for the disk.
    , m_snapshotFile(m_container.widgetSnapshot(), AtomicFile::Durability::deferred)
{
}

void Publisher::publish(const Recorder::Outcome& outcome)
{
    AlertChecker checker(m_store);
    // The alerts are read in the snapshot's read transaction, which sees the
    // step's own writes; a failure counts where the alerts are raised, after
    // the snapshot and its signals, as if they had been read there.
    std::optional<AlertChecker::Check> read;
    std::exception_ptr failed;
    const auto readAlerts = [&](const Settings& settings) {
        // In a dark wake no alert is raised.
        if (outcome.darkWake)
            return;
        // A transaction tried again reads again.
        read.reset();
        failed = nullptr;
        try {
            read = checker.alerts(outcome, settings);
        } catch (...) {
            failed = std::current_exception();
        }
    };
    const auto raiseAlerts = [&](const WidgetSnapshot& snapshot, const Settings&) {
        if (m_reloads.shouldReload(snapshot, m_wallClock()))
            m_messenger.send(Signal::reloadWidget);

        if (failed)
            std::rethrow_exception(failed);
        const AlertChecker::Check& check = read.value();
        const AlertOutbox outbox(m_container);
        for (const Alert& alert : check.alerts)
            outbox.post(alert);
        if (!check.alerts.empty())
            m_messenger.send(Signal::alerts);
        // Only alerts that reached the outbox count as raised: after a failed
        // post the markers stay, and the next step raises the alerts again.
        checker.markDelivered(check.markers);
    };
    announce(outcome, "Publishing", raiseAlerts, readAlerts);
}

void Publisher::refresh(const Recorder::Outcome& outcome)
{
    if (!outcome.startedSession && !outcome.sampledApps)
        return;
    announce(outcome, "Refreshing", [this, &outcome](const WidgetSnapshot& snapshot, const Settings& settings) {
        reportNight(snapshot.night, settings, outcome.ts);
    });
}

void Publisher::announce(const Recorder::Outcome& outcome, const char* doing, const Awake& awake,
                         const Beside& beside)
{
    const std::lock_guard lock(m_lock);
    try {
        const Settings settings = m_settings.load();
        const WidgetSnapshot snapshot = writeSnapshot(outcome, settings, beside);
        // In a dark wake nobody looks: no reload, no notifications.
        if (!outcome.darkWake)
            awake(snapshot, settings);
    } catch (const std::exception& error) {
        qCCritical(agentLog(), "%s the reading failed: %s", doing, error.what());
    }
}

WidgetSnapshot Publisher::writeSnapshot(const Recorder::Outcome& outcome, const Settings& settings,
                                        const Beside& beside)
{
    const QTimeZone zone = m_timeZone();
    CurrentReading current = currentReading(outcome, LocalTime(zone), settings.chargerNames());
    const ChargeLimit limit = m_chargeLimit->read();
    current.chargeLimit = limit.percent;
    current.chargeLimitAvailable = limit.isAvailable;

    Recorder::Outcome beforeSweep = outcome;
    beforeSweep.sampledApps = false;
    std::optional<Published> previous = std::exchange(m_published, std::nullopt);
    // The snapshot's many reads see one state of the store, under one lock.
    Published published = m_store->database().reading([&] {
        Published made {beforeSweep, settings, zone, limit, m_store->meta(MetaKey::powerLogReadAt),
                         m_store->historyGeneration(), {}};
        const bool sameInputs = previous && previous->outcome == beforeSweep && previous->settings == settings
            && previous->zone == zone && previous->limit == limit && previous->powerLogReadAt == made.powerLogReadAt;
        if (sameInputs && previous->generation == made.generation) {
            // Nothing it is made from changed since (the refresh after a
            // step whose sweep the step's own snapshot already showed).
            made.snapshot = previous->snapshot;
        } else if (sameInputs && outcome.sampledApps && !outcome.startedSession) {
            // The refresh after a step's app sweep: nothing but the sweep has
            // changed since this step's snapshot, so only its apps are read
            // again, not weeks of history.
            made.snapshot = previous->snapshot;
            made.snapshot.topApps = Reports::liveApps(*m_history, Reports::mostTopApps);
        } else {
            made.snapshot = Reports::widgetSnapshot(m_history, zone, current, settings.language);
        }
        if (beside)
            beside(settings);
        return made;
    });
    // Not encoded again when it equals the file already there.
    if (!previous || previous->snapshot != published.snapshot || !m_snapshotFile.isCurrent())
        m_snapshotFile.write(WidgetSnapshotFile::encoded(published.snapshot));
    m_published = std::move(published);
    // Posted directly, not through the messenger: only a running application
    // has figures to update.
    post(Signal::recorded, *m_center);
    return m_published->snapshot;
}

void Publisher::reportNight(const std::optional<NightSummary>& night, const Settings& settings, std::int64_t now)
{
    const NightAlert::Decision decision =
        NightAlert::decide(night, settings, storedTime(m_store->meta(MetaKey::nightReported)), double(now));
    // The night counts as reported only once its alert is in the outbox, so a
    // failed post is tried again at the next refresh rather than lost.
    if (decision.alert) {
        AlertOutbox(m_container).post(*decision.alert);
        m_messenger.send(Signal::alerts);
    }
    if (decision.reported)
        m_store->setMeta(MetaKey::nightReported, QString::number(*decision.reported));
}

} // namespace quillmere
