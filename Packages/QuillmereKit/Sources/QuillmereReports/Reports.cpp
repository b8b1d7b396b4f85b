/*
 * Builds Reports from a history. The full constructor loads every session, keeps the awake ones
 * with short blips optionally merged, and loads all power events and health checks. recent() loads
 * only the stretch from the first awake session after from that starts a fresh run, and sets a
 * reach at or before which checkReach() throws. readingFrom() keeps the loaded lists but reads
 * from another history.
 */
#include "QuillmereReports/Reports.h"

#include "QuillmereReports/StoredHistory.h"

#include <algorithm>
#include <limits>

namespace quillmere {

namespace {

// The later session continues the kept one: the kept one keeps its identity
// and start, and takes the later one's end.
void merge(SessionRecord& kept, const SessionRecord& later)
{
    // last can only grow, while end, end charge and mAh come from the later session, even when it
    // is still open and has no end.
    kept.last = std::max(kept.last, later.last);
    kept.end = later.end;
    kept.endCharge = later.endCharge;
    kept.endMAh = later.endMAh;
    kept.imported = kept.imported || later.imported;
}

} // namespace

Reports::Reports(std::shared_ptr<ReportHistory> history, QTimeZone timeZone, bool mergeBlips)
    // The marks are taken before the lists: a change that lands in between
    // shows as a change at the next look.
    : m_history(std::move(history)), m_time(std::move(timeZone)), m_marks(m_history->marks())
{
    auto lists = std::make_shared<Lists>();
    lists->sessions = m_history->allSessions();
    keepAwakeSessions(*lists, mergeBlips);
    lists->powerEvents = std::make_shared<const std::vector<PowerEventRecord>>(
        m_history->powerEvents(0, std::numeric_limits<std::int64_t>::max()));
    lists->healthChecks = m_history->healthChecks();
    m_lists = std::move(lists);
}

Reports::Reports(std::shared_ptr<ReportHistory> history, QTimeZone timeZone)
    : m_history(std::move(history)), m_time(std::move(timeZone)), m_lists(std::make_shared<const Lists>())
{
}

std::optional<Reports> Reports::recent(std::shared_ptr<ReportHistory> history, QTimeZone timeZone, bool mergeBlips,
                                       std::int64_t from)
{
    std::vector<SessionRecord> sessions = history->sessionsFrom(from);
    std::optional<std::int64_t> reached = history->latestAwakeSessionEnd(from);
    // Dark wakes are passed over. An awake session starting 120 s or more after the reach is the
    // cut, as is any awake session when nothing was reached before from; a closer session extends
    // the reach. For example, with reach 1000, a session at 1050 whose sessionEnd is 1500 moves
    // the reach to 1500, and a session at 1700 is then the cut.
    const auto cut = std::find_if(sessions.begin(), sessions.end(), [&reached](const SessionRecord& session) {
        if (session.darkWake)
            return false;
        if (!reached || session.start - *reached >= 120)
            return true;
        reached = std::max(*reached, sessionEnd(session));
        return false;
    });
    // With no fresh start after from there is nothing to report from.
    if (cut == sessions.end())
        return std::nullopt;
    const std::int64_t start = cut->start;
    // Sessions are ordered by start, so partition_point drops exactly the sessions before the cut,
    // dark wakes included.
    sessions.erase(sessions.begin(), std::partition_point(sessions.begin(), sessions.end(), [start](const auto& s) {
                       return s.start < start;
                   }));

    Reports reports(std::move(history), std::move(timeZone));
    auto lists = std::make_shared<Lists>();
    lists->sessions = std::move(sessions);
    keepAwakeSessions(*lists, mergeBlips);
    lists->powerEvents = reports.m_history->powerEventsFrom(start);
    // awakeSessions can't be empty here, because the cut session is awake and merging keeps it.
    reports.m_reach = lists->awakeSessions.front().last;
    reports.m_lists = std::move(lists);
    return reports;
}

Reports Reports::readingFrom(std::shared_ptr<ReportHistory> history) const
{
    Reports copy(*this);
    copy.m_history = std::move(history);
    return copy;
}

void Reports::keepAwakeSessions(Lists& lists, bool mergeBlips)
{
    std::copy_if(lists.sessions.begin(), lists.sessions.end(), std::back_inserter(lists.awakeSessions),
                 [](const SessionRecord& session) { return !session.darkWake; });
    if (mergeBlips)
        lists.awakeSessions = mergingBlips(std::move(lists.awakeSessions));
}

void Reports::checkReach(std::int64_t from) const
{
    if (from <= m_reach)
        throw OutOfReach();
}

Reports::Reports(std::shared_ptr<BatteryStore> store, QTimeZone timeZone, bool mergeBlips)
    : Reports(std::make_shared<StoredHistory>(std::move(store)), std::move(timeZone), mergeBlips)
{
}

std::vector<SessionRecord> Reports::mergingBlips(std::vector<SessionRecord> sessions)
{
    // The sort is by start, then row id (a missing id counts as 0), so each session only needs
    // comparing with those already kept.
    std::stable_sort(sessions.begin(), sessions.end(), [](const SessionRecord& a, const SessionRecord& b) {
        return std::pair(a.start, a.id.value_or(0)) < std::pair(b.start, b.id.value_or(0));
    });
    std::vector<SessionRecord> result;
    for (const SessionRecord& session : sessions) {
        // A session of the same mode starting under 60 s after the kept one's end continues it:
        // charging to 500 and charging again from 540 give one session.
        if (!result.empty() && result.back().mode == session.mode
            && session.start - sessionEnd(result.back()) < 60) {
            merge(result.back(), session);
            continue;
        }
        if (result.size() >= 2) {
            const SessionRecord& blip = result.back();
            const SessionRecord& before = result[result.size() - 2];
            // A blip shorter than 60 s is dropped when the sessions on both sides share a mode and
            // lie under 120 s apart. For example, battery to 1000, charging 1010–1040 and battery
            // from 1100 give one battery session.
            if (sessionEnd(blip) - blip.start < 60 && before.mode == session.mode
                && session.start - sessionEnd(before) < 120) {
                result.pop_back();
                merge(result.back(), session);
                continue;
            }
        }
        result.push_back(session);
    }
    return result;
}

} // namespace quillmere
