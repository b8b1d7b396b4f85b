#include "QuillmereReports/DashboardCache.h"

#include "QuillmereReports/Reports.h"

#include <algorithm>
#include <atomic>
#include <iterator>
#include <limits>

namespace quillmere {

namespace {

// Every kept report is stale from here on; nothing is.
constexpr std::int64_t always = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t never = std::numeric_limits<std::int64_t>::max();

// The earlier of a session's ends: where the gap after it may begin.
std::int64_t earlierEnd(const SessionRecord& session)
{
    return std::min(session.last, session.end.value_or(session.last));
}

// The same session, perhaps with another end: what the recorder does to the
// open session at every step, and what joining a later session does.
bool sameStart(const SessionRecord& a, const SessionRecord& b)
{
    return a.id == b.id && a.start == b.start && a.mode == b.mode && a.darkWake == b.darkWake
        && a.startCharge == b.startCharge && a.startMAh == b.startMAh && a.imported == b.imported;
}

// The earliest time from which two lists of awake sessions, ordered by start,
// may give different reports. A session that only ran on changes the history
// from its former end; one that came, went or became another changes it from
// its start and from the end of the one before, whose gap it closes.
std::int64_t sessionsChangeFrom(const std::vector<SessionRecord>& before, const std::vector<SessionRecord>& now)
{
    std::int64_t from = never;
    for (std::size_t i = 0; i < std::max(before.size(), now.size()); ++i) {
        const SessionRecord* was = i < before.size() ? &before[i] : nullptr;
        const SessionRecord* is = i < now.size() ? &now[i] : nullptr;
        if (was && is && *was == *is)
            continue;
        if (was && is && sameStart(*was, *is)) {
            from = std::min({from, earlierEnd(*was), earlierEnd(*is)});
            continue;
        }
        for (const std::vector<SessionRecord>* list : {&before, &now}) {
            if (i < list->size())
                from = std::min(from, (*list)[i].start);
            if (i > 0 && i - 1 < list->size())
                from = std::min(from, earlierEnd((*list)[i - 1]));
        }
    }
    return from;
}

// The earliest time of an entry that differs between two lists in time order.
template <typename Entry, typename TimeOf>
std::int64_t entriesChangeFrom(const std::vector<Entry>& before, const std::vector<Entry>& now, TimeOf timeOf)
{
    std::int64_t from = never;
    for (std::size_t i = 0; i < std::max(before.size(), now.size()); ++i) {
        if (i < before.size() && i < now.size() && before[i] == now[i])
            continue;
        if (i < before.size())
            from = std::min(from, timeOf(before[i]));
        if (i < now.size())
            from = std::min(from, timeOf(now[i]));
    }
    return from;
}

// Where the report of the day ending at end stops depending on the history:
// its end, unless its last session ended inside it; then the gap after that
// session belongs to the day too, up to the session that closes it, and while
// none has, anything new may.
std::int64_t reachOf(const std::vector<SessionRecord>& awake, std::int64_t end)
{
    const auto after = std::partition_point(awake.begin(), awake.end(),
                                            [end](const SessionRecord& session) { return session.start < end; });
    if (after == awake.begin() || std::prev(after)->last >= end)
        return end;
    return after == awake.end() ? never : std::max(end, after->start);
}

} // namespace

DashboardCache::Seen DashboardCache::seenIn(const Reports& reports, const HistoryMarks& marks)
{
    Seen seen {reports.time().timeZone().id(), marks,  reports.awakeSessions(), {},
               reports.powerEvents(),          reports.healthChecks()};
    for (const SessionRecord& session : reports.sessions()) {
        if (session.darkWake)
            seen.darkWakeStarts.push_back(session.start);
    }
    return seen;
}

namespace {

// The kept list made equal to now: the common beginning stays, the rest is copied.
template <typename Entry>
void keepSame(std::vector<Entry>& kept, const std::vector<Entry>& now)
{
    const auto [keptEnd, nowFrom] = std::mismatch(kept.begin(), kept.end(), now.begin(), now.end());
    kept.erase(keptEnd, kept.end());
    kept.insert(kept.end(), nowFrom, now.end());
}

} // namespace

void DashboardCache::keep(Inputs& kept, Seen seen)
{
    kept.timeZone = std::move(seen.timeZone);
    kept.marks = seen.marks;
    keepSame(kept.awakeSessions, seen.awakeSessions);
    kept.darkWakeStarts = std::move(seen.darkWakeStarts);
    keepSame(kept.powerEvents, seen.powerEvents);
    keepSame(kept.healthChecks, seen.healthChecks);
}

void DashboardCache::forgetAll()
{
    m_pastReports.clear();
    m_changes.reset();
    m_hot.reset();
    m_appDays.clear();
    m_recordedDays.reset();
}

void DashboardCache::dropChanged(const Inputs& before, const Seen& now)
{
    if (before.timeZone != now.timeZone) {
        forgetAll();
        return;
    }
    const HistoryMarks& was = before.marks;
    const HistoryMarks& is = now.marks;

    // Changes a report sees wherever they fall before its reach.
    const auto time = [](const auto& entry) { return entry.ts; };
    const std::int64_t changed = std::min({
        sessionsChangeFrom(before.awakeSessions, now.awakeSessions),
        entriesChangeFrom(before.darkWakeStarts, now.darkWakeStarts, [](std::int64_t start) { return start; }),
        entriesChangeFrom(before.powerEvents, now.powerEvents, time),
    });
    // A day's health is the newest check taken before its end.
    const std::int64_t checksChanged = entriesChangeFrom(before.healthChecks, now.healthChecks, time);
    // A day's readings are those inside it. The recorder adds readings at the
    // present (and replaces one of the same second), so from the latest one
    // known on; imports and rebuilds of the past count their rewrites.
    std::int64_t readingsChanged = was.lastReading ? *was.lastReading : (is.lastReading ? always : never);
    if (is.rewrites == was.rewrites + 1)
        readingsChanged = std::min(readingsChanged, is.rewrittenFrom);
    else if (is.rewrites != was.rewrites)
        readingsChanged = always;
    if (m_recordedDays)
        m_recordedDays->readingsChanged = std::min(m_recordedDays->readingsChanged, readingsChanged);
    // App activity is added at the present and dropped from the oldest end.
    const bool sweepsKnown = was.firstSweep && is.firstSweep;
    const std::int64_t sweepsDroppedFrom = !sweepsKnown ? always : std::min(*was.firstSweep, *is.firstSweep);
    const std::int64_t sweepsDroppedTo = !sweepsKnown ? never : std::max(*was.firstSweep, *is.firstSweep);
    const std::int64_t sweepsAddedFrom = was.lastSweep ? *was.lastSweep : (is.lastSweep ? always : never);
    const auto sweepsDropped = [&](std::int64_t start, std::int64_t end) {
        return sweepsDroppedFrom < end && sweepsDroppedTo > start && sweepsDroppedFrom != sweepsDroppedTo;
    };
    // Whether readings or app activity of [start, end) may read differently now.
    const auto activityChanged = [&](std::int64_t start, std::int64_t end) {
        return readingsChanged < end || sweepsAddedFrom < end || sweepsDropped(start, end);
    };

    for (auto kept = m_pastReports.begin(); kept != m_pastReports.end();) {
        const DaySummary& day = kept->second.summary;
        const bool stale = changed <= kept->second.reach || checksChanged < day.dayEndTs
            || activityChanged(day.dayStartTs, day.dayEndTs);
        kept = stale ? m_pastReports.erase(kept) : std::next(kept);
    }
    std::erase_if(m_appDays, [&](const auto& kept) { return activityChanged(kept.second.start, kept.second.end); });
    // The changes are made of the checks and of the readings and app
    // activity from the first check through the last, both included.
    const bool changesStale = checksChanged != never
        || (!now.healthChecks.empty()
            && activityChanged(now.healthChecks.front().ts, now.healthChecks.back().ts + 1));
    if (changesStale)
        m_changes.reset();
    // The hot samples from the latest sweep known on are read again. A
    // rewrite of the past may have brought app activity too.
    if (m_hot) {
        if (sweepsAddedFrom == always || is.rewrites != was.rewrites || sweepsDropped(m_hot->from, m_hot->to)) {
            m_hot.reset();
        } else if (sweepsAddedFrom < m_hot->to) {
            m_hot->to = std::max(m_hot->from, sweepsAddedFrom);
            m_hot->samples.dropFrom(m_hot->to);
        }
    }
}

void DashboardCache::update(const Reports& reports)
{
    const std::optional<HistoryMarks>& marks = reports.marks();
    if (!marks) {
        // A history that cannot tell its changes leaves nothing to keep.
        forgetAll();
        m_inputs.reset();
    } else if (!m_inputs || m_inputs->marks != *marks) {
        Seen seen = seenIn(reports, *marks);
        if (m_inputs) {
            dropChanged(*m_inputs, seen);
        } else {
            forgetAll();
            m_inputs.emplace();
        }
        keep(*m_inputs, std::move(seen));
    } else if (m_inputs->timeZone != reports.time().timeZone().id()) {
        forgetAll();
        m_inputs->timeZone = reports.time().timeZone().id();
    }
}

std::vector<HealthChange> DashboardCache::healthChanges(const Reports& reports,
                                                        std::optional<std::int64_t> designCycles,
                                                        std::optional<std::int64_t> firstMeasured)
{
    update(reports);
    if (m_changes && m_changes->designCycles == designCycles && m_changes->firstMeasured == firstMeasured)
        return m_changes->changes;
    std::vector<HealthChange> changes = reports.healthChanges(designCycles);
    if (reports.marks())
        m_changes = KeptChanges {designCycles, firstMeasured, changes};
    return changes;
}

HotActivity DashboardCache::hotActivity(const Reports& reports, std::int64_t from, std::int64_t to,
                                        const HotRead& read)
{
    update(reports);
    if (!reports.marks()) {
        m_hot.reset();
        return HotActivity::of(read(from, to));
    }
    if (!m_hot || from < m_hot->from || to < m_hot->to) {
        m_hot = KeptHot {from, to, read(from, to)};
    } else {
        // The window may have moved past everything kept.
        const std::int64_t readFrom = std::max(m_hot->to, from);
        m_hot->samples.dropBefore(from);
        if (readFrom < to)
            m_hot->samples.append(read(readFrom, to));
        m_hot->from = from;
        m_hot->to = to;
    }
    return HotActivity::of(m_hot->samples);
}

std::vector<AppDayUsage> DashboardCache::appDays(const Reports& reports, const std::vector<QString>& days)
{
    update(reports);
    std::vector<AppDayUsage> usages;
    usages.reserve(days.size());
    std::map<QString, KeptAppDay> kept;
    for (const QString& day : days) {
        auto found = m_appDays.find(day);
        if (found == m_appDays.end()) {
            const LocalTime::Bounds bounds = reports.time().bounds(day);
            found = m_appDays.emplace(day, KeptAppDay {bounds.start, bounds.end, reports.appDayUsage(day)}).first;
        }
        usages.push_back(found->second.usage);
        if (reports.marks())
            kept.insert(*found);
    }
    m_appDays = std::move(kept);
    return usages;
}

std::vector<QString> DashboardCache::recordedDays(const Reports& reports, const QString& today)
{
    update(reports);
    // The whole history is walked unless the kept days can be walked on from
    // a day: then a day that may have gained or lost readings is walked
    // again, and so is the last call's today, which may have become a past day.
    std::int64_t walkFrom = std::numeric_limits<std::int64_t>::min();
    std::vector<QString> past;
    if (m_recordedDays && m_recordedDays->readingsChanged != always) {
        const LocalTime& time = reports.time();
        const std::int64_t from = std::min(m_recordedDays->readingsChanged, time.bounds(m_recordedDays->today).start);
        const QString fromDay = time.day(from);
        const LocalTime::Bounds bounds = time.bounds(fromDay);
        // A time beyond the calendar's reach has no day to walk from.
        if (bounds.start <= from && from < bounds.end) {
            const std::vector<QString>& kept = m_recordedDays->past;
            past.assign(kept.begin(), std::lower_bound(kept.begin(), kept.end(), std::min(fromDay, today)));
            walkFrom = bounds.start;
        }
    }
    for (QString& day : reports.recordedDaysFrom(walkFrom, today))
        past.push_back(std::move(day));
    std::vector<QString> days = past;
    days.push_back(today);
    std::sort(days.begin(), days.end(), std::greater<>());
    if (reports.marks())
        m_recordedDays = KeptDays {today, std::move(past), never};
    else
        m_recordedDays.reset();
    return days;
}

DashboardCache::DashboardCache(KeptForm keptForm, std::shared_ptr<Workers> workers)
    : m_keptForm(std::move(keptForm))
    , m_workers(std::move(workers))
{
}

QByteArray DashboardCache::encodedJson(const DailyReport& report)
{
    return QByteArray::fromStdString(Reports::dashboardEncoder().encode(report));
}

DashboardCache::BuiltDay DashboardCache::built(const Reports& reports, DailyReport made, const QString& today) const
{
    BuiltDay day;
    day.report.summary = made.summary;
    // Today's report changes with every reading; a day after today (a clock
    // set back) is no past day either. A past day is handed on in its kept
    // form alone: a year of whole reports is several times its text.
    if (reports.marks() && made.summary.date < today) {
        day.report.kept = m_keptForm(made);
        day.reach = reachOf(reports.awakeSessions(), made.summary.dayEndTs);
    } else {
        day.report.report = std::make_shared<const DailyReport>(std::move(made));
    }
    return day;
}

std::vector<DashboardCache::BuiltDay> DashboardCache::builtOnWorkers(const Reports& reports,
                                                                     const std::vector<QString>& days,
                                                                     const QString& today,
                                                                     const std::function<void()>& alongside) const
{
    // Runs of neighbouring days, read in one pass each: a few runs a thread,
    // so that a thread that got the busier days does not keep the others
    // waiting, and none so short that its reads cost more than they share.
    constexpr std::size_t runsPerThread = 4;
    constexpr std::size_t shortestRun = 8;
    std::vector<QString> ordered = days;
    std::sort(ordered.begin(), ordered.end());
    const std::size_t threads = m_workers ? m_workers->threads() : 1;
    const std::size_t runs = std::min(threads * runsPerThread, ordered.size() / shortestRun);
    std::vector<BuiltDay> result;
    result.reserve(ordered.size());
    if (threads < 2 || runs < 2) {
        if (alongside)
            alongside();
        reports.eachDailyReport(ordered,
                                [&](DailyReport made) { result.push_back(built(reports, std::move(made), today)); });
        return result;
    }

    std::vector<std::vector<QString>> runDays(runs);
    for (std::size_t i = 0; i < ordered.size(); ++i)
        runDays[i * runs / ordered.size()].push_back(ordered[i]);
    std::vector<std::vector<BuiltDay>> runBuilt(runs);
    std::atomic<std::size_t> next = 0;
    std::atomic<bool> failed = false;
    m_workers->run(reports, [&](const Reports& mine) {
        try {
            if (&mine == &reports && alongside)
                alongside();
            for (std::size_t run = next++; run < runs && !failed; run = next++) {
                std::vector<BuiltDay>& made = runBuilt[run];
                mine.eachDailyReport(runDays[run],
                                     [&](DailyReport day) { made.push_back(built(mine, std::move(day), today)); });
            }
        } catch (...) {
            // The others stop at their next run: the build has failed.
            failed = true;
            throw;
        }
    });
    // Put together in day order, as one thread would have made them.
    for (std::vector<BuiltDay>& made : runBuilt)
        std::move(made.begin(), made.end(), std::back_inserter(result));
    return result;
}

DashboardCache::DayReports DashboardCache::dailyReports(const Reports& reports, const std::vector<QString>& days,
                                                        const QString& today, const std::function<void()>& alongside)
{
    update(reports);

    DayReports result;
    std::map<QString, PastReport> kept;
    std::vector<QString> toBuild;
    for (const QString& day : days) {
        if (const auto found = m_pastReports.find(day); found != m_pastReports.end() && day < today) {
            result.emplace(day, DayReport {found->second.summary, nullptr, found->second.kept});
            kept.insert(*found);
        } else {
            toBuild.push_back(day);
        }
    }
    std::vector<BuiltDay> made = builtOnWorkers(reports, toBuild, today, alongside);
    m_lastBuilt = made.size();
    for (BuiltDay& day : made) {
        const QString date = day.report.summary.date;
        if (!day.report.kept.isNull())
            kept.emplace(date, PastReport {day.report.summary, day.report.kept, day.reach});
        result.emplace(date, std::move(day.report));
    }
    // Days no longer recorded are forgotten.
    m_pastReports = std::move(kept);
    return result;
}

} // namespace quillmere
