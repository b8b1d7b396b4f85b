// The recorder's power-log import: what the system logged of sleeps, wakes,
// wake requests and sleep blockers is copied into the store, and the history
// the agent never measured is rebuilt from it.

#include "QuillmereRecording/Recorder.h"

#include "QuillmereCore/Logger.h"
#include "QuillmereRecording/RecordingLog.h"

#include <algorithm>
#include <exception>

namespace quillmere {

namespace {

// The log is read by running the system's tool: at most once per half hour
// unless a wake or a missed stretch asks for it at once.
constexpr std::int64_t powerLogInterval = 1800;
// A restart quicker than this leaves nothing worth rebuilding.
constexpr std::int64_t longestUnnoticedGap = 120;

using HistoryBackfill::Event;
using HistoryBackfill::Point;

std::optional<PowerEventKind> powerEventKind(PowerLogEntry::Kind kind)
{
    switch (kind) {
    case PowerLogEntry::Kind::sleep:
        return PowerEventKind::sleep;
    case PowerLogEntry::Kind::wake:
        return PowerEventKind::wake;
    case PowerLogEntry::Kind::darkWake:
        return PowerEventKind::darkWake;
    case PowerLogEntry::Kind::displayOff:
        return PowerEventKind::displayOff;
    case PowerLogEntry::Kind::displayOn:
        return PowerEventKind::displayOn;
    case PowerLogEntry::Kind::chargeLevel:
    case PowerLogEntry::Kind::boot:
    case PowerLogEntry::Kind::wakeRequest:
    case PowerLogEntry::Kind::blockerHeld:
    case PowerLogEntry::Kind::blockerReleased:
        break;
    }
    return std::nullopt;
}

std::vector<PowerEventRecord> powerEvents(const std::vector<PowerLogEntry>& entries)
{
    std::vector<PowerEventRecord> events;
    for (const PowerLogEntry& entry : entries) {
        if (const std::optional<PowerEventKind> kind = powerEventKind(entry.kind)) {
            events.push_back(PowerEventRecord{
                .ts = entry.ts,
                .kind = *kind,
                .cause = entry.cause,
                .detail = entry.detail,
                .charge = entry.charge,
                .onBattery = entry.onBattery,
            });
        }
    }
    return events;
}

std::vector<WakeRequestRecord> wakeRequests(const std::vector<PowerLogEntry>& entries)
{
    std::vector<WakeRequestRecord> requests;
    for (const PowerLogEntry& entry : entries) {
        if (entry.kind != PowerLogEntry::Kind::wakeRequest || !entry.process || !entry.cause)
            continue;
        requests.push_back(WakeRequestRecord{
            .ts = entry.ts,
            .process = *entry.process,
            .request = *entry.cause,
            .info = entry.detail.isEmpty() ? std::nullopt : std::optional(entry.detail),
            .wakeAt = entry.ts + entry.seconds.value_or(0),
        });
    }
    return requests;
}

std::optional<SleepBlockerRecord> loggedBlocker(const PowerLogEntry& entry)
{
    const bool blocker =
        entry.kind == PowerLogEntry::Kind::blockerHeld || entry.kind == PowerLogEntry::Kind::blockerReleased;
    // Without how long it was held, a logged assertion has no start.
    if (!blocker || !entry.process || !entry.cause || !entry.seconds)
        return std::nullopt;
    return SleepBlockerRecord{
        .source = SleepBlockerRecord::Source::log,
        .holder = *entry.process,
        .onBehalfOf = std::nullopt,
        .type = *entry.cause,
        .name = entry.detail,
        .start = entry.ts - *entry.seconds,
        .end = entry.ts,
    };
}

// An event of the rebuild with its time and its rank among the kinds that can
// share a second: a boot comes first, then a dark wake, a charge level, a
// sleep and a wake.
struct RankedEvent {
    std::int64_t ts = 0;
    int order = 0;
    Event event;
};

std::optional<Point> pointOf(std::int64_t ts, std::optional<std::int64_t> charge, std::optional<bool> onBattery)
{
    if (!charge || !onBattery)
        return std::nullopt;
    return Point{.ts = ts, .charge = *charge, .onBattery = *onBattery};
}

std::optional<RankedEvent> rankedEvent(const PowerEventRecord& stored)
{
    const std::optional<Point> point = pointOf(stored.ts, stored.charge, stored.onBattery);
    switch (stored.kind) {
    case PowerEventKind::darkWake:
        return RankedEvent{stored.ts, 1, Event::asleep(std::nullopt)};
    case PowerEventKind::sleep:
        return RankedEvent{stored.ts, 3, Event::asleep(point)};
    case PowerEventKind::wake:
        return RankedEvent{stored.ts, 4, Event::awake(point)};
    case PowerEventKind::displayOff:
    case PowerEventKind::displayOn:
        break;
    }
    return std::nullopt;
}

std::optional<RankedEvent> rankedEvent(const PowerLogEntry& entry)
{
    const std::optional<Point> point = pointOf(entry.ts, entry.charge, entry.onBattery);
    switch (entry.kind) {
    case PowerLogEntry::Kind::boot:
        return RankedEvent{entry.ts, 0, Event::awake(std::nullopt)};
    case PowerLogEntry::Kind::darkWake:
        return RankedEvent{entry.ts, 1, Event::asleep(std::nullopt)};
    case PowerLogEntry::Kind::chargeLevel:
        if (!point)
            break;
        return RankedEvent{entry.ts, 2, Event::level(*point)};
    case PowerLogEntry::Kind::sleep:
        return RankedEvent{entry.ts, 3, Event::asleep(point)};
    case PowerLogEntry::Kind::wake:
        return RankedEvent{entry.ts, 4, Event::awake(point)};
    case PowerLogEntry::Kind::displayOff:
    case PowerLogEntry::Kind::displayOn:
    case PowerLogEntry::Kind::wakeRequest:
    case PowerLogEntry::Kind::blockerHeld:
    case PowerLogEntry::Kind::blockerReleased:
        break;
    }
    return std::nullopt;
}

// By time, then by rank; events alike in both keep their order.
std::vector<Event> ordered(std::vector<RankedEvent> ranked)
{
    std::stable_sort(ranked.begin(), ranked.end(), [](const RankedEvent& a, const RankedEvent& b) {
        return a.ts != b.ts ? a.ts < b.ts : a.order < b.order;
    });
    std::vector<Event> events;
    events.reserve(ranked.size());
    for (RankedEvent& item : ranked)
        events.push_back(std::move(item.event));
    return events;
}

} // namespace

std::optional<Recorder::MissedStretch> Recorder::missedStretch(const std::optional<SessionRecord>& open,
                                                               std::int64_t newSessionAt)
{
    if (!open || open->imported || newSessionAt - open->last <= longestUnnoticedGap)
        return std::nullopt;
    MissedStretch missed{.from = open->last, .to = newSessionAt, .start = std::nullopt};
    if (!open->darkWake) {
        missed.start =
            Point{.ts = open->last, .charge = open->endCharge, .onBattery = open->mode == PowerMode::onBattery};
    }
    return missed;
}

bool Recorder::isPowerLogDue(std::int64_t ts, bool force, const std::optional<MissedStretch>& missed)
{
    if (force || missed)
        return true;
    const std::optional<QString> stored = m_store->meta(MetaKey::powerLogReadAt);
    const std::optional<std::int64_t> last = stored ? metaInteger(*stored) : std::nullopt;
    // A clock that went back waits as long as one that stood still.
    return !last || !isWithin(*last, ts, powerLogInterval);
}

void Recorder::readPowerLog(std::int64_t ts, const std::optional<MissedStretch>& missed, bool withUpkeep)
{
    std::vector<PowerLogEntry> entries;
    bool readable = true;
    try {
        entries = m_hardware.powerLog->read();
        m_powerLogFailure.clear();
    } catch (const std::exception& error) {
        // An unreadable log counts as an attempt, so a broken tool is not run
        // again at every step; the missed stretch, if any, is given up. A log
        // that stays unreadable (a journal this user may not read) is said
        // once, not at every attempt.
        const QString failure = QString::fromUtf8(error.what());
        if (failure != m_powerLogFailure)
            qCCritical(recordingLog, "Power log unavailable: %s", error.what());
        m_powerLogFailure = failure;
        readable = false;
    }
    // The clean-up fails on its own, as in the step's transaction.
    std::exception_ptr upkeepError;
    m_store->transaction([&] {
        if (readable)
            importPowerLog(ts, entries, missed);
        else
            m_store->setMeta(MetaKey::powerLogReadAt, QString::number(ts));
        if (withUpkeep)
            upkeepError = followUp([&] { dailyUpkeep(static_cast<double>(ts)); });
    });
    if (upkeepError)
        std::rethrow_exception(upkeepError);
}

void Recorder::importPowerLog(std::int64_t ts, const std::vector<PowerLogEntry>& entries,
                              const std::optional<MissedStretch>& missed)
{
    m_store->addPowerEvents(powerEvents(entries));
    m_store->addWakeRequests(wakeRequests(entries));
    for (const PowerLogEntry& entry : entries) {
        if (const std::optional<SleepBlockerRecord> blocker = loggedBlocker(entry))
            m_store->recordLoggedBlocker(*blocker);
    }
    m_store->setMeta(MetaKey::powerLogReadAt, QString::number(ts));
    backfillIfNeeded(entries);
    if (missed)
        fill(*missed, entries);
}

void Recorder::backfillIfNeeded(const std::vector<PowerLogEntry>& entries)
{
    if (m_store->meta(MetaKey::backfillCutoff))
        return;
    // Without a measured session there is nothing to rebuild up to yet.
    const std::optional<std::int64_t> cutoff = m_store->firstMeasuredSessionStart();
    if (!cutoff)
        return;

    // Sleeps and wakes come from the store, which holds this import's and any
    // earlier ones'; boots and charge levels only from the log.
    std::vector<RankedEvent> ranked;
    for (const PowerEventRecord& stored : m_store->powerEvents(0, *cutoff)) {
        if (std::optional<RankedEvent> event = rankedEvent(stored))
            ranked.push_back(std::move(*event));
    }
    for (const PowerLogEntry& entry : entries) {
        const bool logOnly = entry.kind == PowerLogEntry::Kind::chargeLevel || entry.kind == PowerLogEntry::Kind::boot;
        if (!logOnly || entry.ts >= *cutoff)
            continue;
        if (std::optional<RankedEvent> event = rankedEvent(entry))
            ranked.push_back(std::move(*event));
    }
    // Where the store already has a session (the predecessor's history, taken
    // over), a rebuilt one would count the same time twice.
    std::vector<HistoryBackfill::Rebuilt> rebuilt = HistoryBackfill::rebuild(ordered(std::move(ranked)), std::nullopt, *cutoff);
    std::erase_if(rebuilt, [this](const HistoryBackfill::Rebuilt& pair) {
        return !m_store->sessions(pair.session.start, pair.session.last + 1).empty();
    });
    save(rebuilt);
    m_store->setMeta(MetaKey::backfillCutoff, QString::number(*cutoff));
}

void Recorder::fill(const MissedStretch& missed, const std::vector<PowerLogEntry>& entries)
{
    // Some session already reaches into the stretch: it was not missed after all.
    if (!m_store->sessions(missed.from + 1, missed.to).empty())
        return;

    std::vector<RankedEvent> ranked;
    for (const PowerLogEntry& entry : entries) {
        if (entry.ts <= missed.from || entry.ts >= missed.to)
            continue;
        if (std::optional<RankedEvent> event = rankedEvent(entry))
            ranked.push_back(std::move(*event));
    }
    const std::vector<HistoryBackfill::Rebuilt> rebuilt =
        HistoryBackfill::rebuild(ordered(std::move(ranked)), missed.start, missed.to);
    save(rebuilt);
    qCInfo(recordingLog, "Filled %lld s the agent missed: %lld sessions",
           static_cast<long long>(missed.to - missed.from), static_cast<long long>(rebuilt.size()));
}

void Recorder::save(const std::vector<HistoryBackfill::Rebuilt>& rebuilt)
{
    // The readings go in at once: one rewrite of the past, however many sessions.
    std::vector<ReadingRecord> readings;
    for (const HistoryBackfill::Rebuilt& pair : rebuilt) {
        m_store->saveSession(pair.session);
        readings.insert(readings.end(), pair.readings.begin(), pair.readings.end());
    }
    // A reading already stored at one of these seconds stays as it was.
    m_store->addImportedReadings(readings);
}

} // namespace quillmere
