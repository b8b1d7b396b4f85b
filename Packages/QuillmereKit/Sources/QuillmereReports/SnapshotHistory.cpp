#include "QuillmereReports/SnapshotHistory.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace quillmere {

namespace {

// The lists reach a day before the earliest time asked about, so that a
// clock set back a little does not load them again, and are trimmed once
// they reach two days further back than that.
constexpr std::int64_t keptSlack = 86400;
constexpr std::int64_t keptNoEnd = std::numeric_limits<std::int64_t>::max();
// The horizon of lists that hold the whole history.
constexpr std::int64_t keptWhole = std::numeric_limits<std::int64_t>::min();

// The store's order of sessions.
bool keptSessionBefore(const SessionRecord& a, const SessionRecord& b)
{
    return std::pair(a.start, a.id.value_or(0)) < std::pair(b.start, b.id.value_or(0));
}

// As the store counts a session's end: its end, or its latest reading while open.
std::int64_t keptSessionEnd(const SessionRecord& session)
{
    return session.end.value_or(session.last);
}

void keepLater(std::optional<std::int64_t>& latest, std::int64_t ts)
{
    latest = latest ? std::max(*latest, ts) : ts;
}

} // namespace

SnapshotHistory::SnapshotHistory(std::shared_ptr<BatteryStore> store)
    : StoredHistory(std::move(store))
{
}

void SnapshotHistory::update(std::int64_t from)
{
    try {
        if (m_kept && from >= m_kept->horizon && store().meta(MetaKey::historyRewritten) == m_kept->rewrite && catchUp(*m_kept)) {
            if (!holdsWhole() && from - m_kept->horizon > 2 * keptSlack) {
                m_kept->horizon = from - keptSlack;
                settle(*m_kept);
                std::vector<PowerEventRecord>& events = changingEvents(*m_kept);
                events.erase(events.begin(), std::partition_point(events.begin(), events.end(), [&](const auto& event) {
                                 return event.ts < m_kept->horizon;
                             }));
            }
            return;
        }
        load(from - keptSlack);
    } catch (...) {
        m_kept.reset();
        throw;
    }
}

std::shared_ptr<SnapshotHistory> SnapshotHistory::whole(std::shared_ptr<BatteryStore> store)
{
    auto history = std::make_shared<SnapshotHistory>(std::move(store));
    history->m_whole = true;
    return history;
}

void SnapshotHistory::updateWhole()
{
    try {
        if (holdsWhole() && store().meta(MetaKey::historyRewritten) == m_kept->rewrite && catchUp(*m_kept))
            return;
        load(keptWhole);
    } catch (...) {
        m_kept.reset();
        throw;
    }
}

bool SnapshotHistory::holdsWhole() const
{
    return m_kept && m_kept->horizon == keptWhole;
}

void SnapshotHistory::load(std::int64_t horizon)
{
    m_kept.reset();
    m_sweep.reset();
    Kept kept;
    kept.horizon = horizon;
    kept.rewrite = store().meta(MetaKey::historyRewritten);
    // Counted before the events are read: one stored in between is read again
    // at the next update, never missed.
    kept.eventsStored = store().powerEventsStored();
    kept.changingFrom = changingFrom(store().latestSessionId().value_or(0));
    kept.sessions = store().sessionsFrom(horizon);
    for (SessionRecord& session : store().sessionsFromId(kept.changingFrom)) {
        if (session.start < horizon)
            kept.sessions.push_back(std::move(session));
    }
    std::stable_sort(kept.sessions.begin(), kept.sessions.end(), keptSessionBefore);
    kept.endBefore = store().latestAwakeSessionEnd(horizon, kept.changingFrom);
    *kept.events = store().powerEvents(horizon, keptNoEnd);
    m_kept = std::move(kept);
    ++m_loads;
}

bool SnapshotHistory::catchUp(Kept& kept)
{
    std::vector<SessionRecord> changed = store().sessionsFromId(kept.changingFrom);
    std::int64_t latestId = kept.changingFrom - 1;
    for (const SessionRecord& session : changed)
        latestId = std::max(latestId, session.id.value_or(0));
    const std::int64_t changing = changingFrom(latestId);
    // The open session is one the lists took as settled.
    if (changing < kept.changingFrom)
        return false;
    const std::int64_t stored = store().powerEventsStored();
    // Events were dropped.
    if (stored < kept.eventsStored)
        return false;

    std::erase_if(kept.sessions,
                  [&](const SessionRecord& session) { return session.id.value_or(0) >= kept.changingFrom; });
    for (SessionRecord& session : changed) {
        const auto place = std::upper_bound(kept.sessions.begin(), kept.sessions.end(), session, keptSessionBefore);
        kept.sessions.insert(place, std::move(session));
    }
    kept.changingFrom = changing;
    settle(kept);

    if (stored > kept.eventsStored) {
        // Events come in from the power log with times of their own, not only
        // at the end: everything from the earliest of them is read again.
        if (const std::optional<std::int64_t> earliest = store().earliestPowerEventStoredAfter(kept.eventsStored)) {
            const std::int64_t from = std::max(*earliest, kept.horizon);
            std::vector<PowerEventRecord>& events = changingEvents(kept);
            events.erase(std::partition_point(events.begin(), events.end(),
                                              [from](const PowerEventRecord& event) { return event.ts < from; }),
                         events.end());
            for (PowerEventRecord& event : store().powerEvents(from, keptNoEnd))
                events.push_back(std::move(event));
        }
        kept.eventsStored = stored;
    }
    return true;
}

std::int64_t SnapshotHistory::changingFrom(std::int64_t latestKnownId)
{
    // Only the open session with the highest id is ever written again; every
    // new session gets a higher id than all before it.
    const std::optional<SessionRecord> open = store().openSession();
    const std::int64_t next = latestKnownId + 1;
    return open && open->id ? std::min(*open->id, next) : next;
}

void SnapshotHistory::settle(Kept& kept)
{
    std::erase_if(kept.sessions, [&kept](const SessionRecord& session) {
        const bool settled = session.start < kept.horizon && session.id.value_or(0) < kept.changingFrom;
        if (settled && !session.darkWake)
            keepLater(kept.endBefore, keptSessionEnd(session));
        return settled;
    });
}

std::vector<PowerEventRecord>& SnapshotHistory::changingEvents(Kept& kept)
{
    if (kept.events.use_count() > 1)
        kept.events = std::make_shared<std::vector<PowerEventRecord>>(*kept.events);
    return *kept.events;
}

std::vector<SessionRecord> SnapshotHistory::allSessions()
{
    if (!m_whole)
        return StoredHistory::allSessions();
    updateWhole();
    // Kept by start, then by id, as the store lists them.
    return m_kept->sessions;
}

std::vector<SessionRecord> SnapshotHistory::sessionsFrom(std::int64_t from)
{
    if (!answers(from))
        return StoredHistory::sessionsFrom(from);
    const std::vector<SessionRecord>& sessions = m_kept->sessions;
    const auto first = std::partition_point(sessions.begin(), sessions.end(),
                                            [from](const SessionRecord& session) { return session.start < from; });
    return {first, sessions.end()};
}

std::optional<std::int64_t> SnapshotHistory::latestAwakeSessionEnd(std::int64_t startedBefore)
{
    if (!answers(startedBefore))
        return StoredHistory::latestAwakeSessionEnd(startedBefore);
    std::optional<std::int64_t> latest = m_kept->endBefore;
    for (const SessionRecord& session : m_kept->sessions) {
        if (session.start >= startedBefore)
            break;
        if (!session.darkWake)
            keepLater(latest, keptSessionEnd(session));
    }
    return latest;
}

std::vector<PowerEventRecord> SnapshotHistory::powerEvents(std::int64_t from, std::int64_t to)
{
    if (!answers(from))
        return StoredHistory::powerEvents(from, to);
    if (to <= from)
        return {};
    const std::vector<PowerEventRecord>& events = *m_kept->events;
    const auto first = std::partition_point(events.begin(), events.end(),
                                            [from](const PowerEventRecord& event) { return event.ts < from; });
    const auto last =
        std::partition_point(first, events.end(), [to](const PowerEventRecord& event) { return event.ts < to; });
    return {first, last};
}

std::shared_ptr<const std::vector<PowerEventRecord>> SnapshotHistory::powerEventsFrom(std::int64_t from)
{
    if (!answers(from))
        return StoredHistory::powerEventsFrom(from);
    return m_kept->events;
}

std::vector<AppSampleRecord> SnapshotHistory::appSamples(std::int64_t from, std::int64_t to,
                                                         const std::optional<QStringList>& apps,
                                                         std::optional<double> minimumChip)
{
    if (apps || minimumChip || to != from + 1)
        return StoredHistory::appSamples(from, to, apps, minimumChip);
    // Any write of history, by any connection, counts up the store's
    // generation: a sweep stored again at its second (a clock set back, two
    // steps in one second) or an import is seen, not answered from memory.
    const std::int64_t generation = store().historyGeneration();
    if (m_sweep && m_sweep->ts == from && m_sweep->generation == generation)
        return m_sweep->samples;
    std::vector<AppSampleRecord> samples = StoredHistory::appSamples(from, to, apps, minimumChip);
    // A second without samples may still get its sweep; one with samples has
    // its whole sweep stored, as the sweep is written in one transaction.
    if (!samples.empty())
        m_sweep = SweepSamples {from, generation, samples};
    else
        m_sweep.reset();
    return samples;
}

} // namespace quillmere
