// The dashboard's rows of sessions, and the session under way.
#include "QuillmereReports/Reports.h"

#include "QuillmereReports/ReportText.h"

#include <algorithm>

namespace quillmere {

// The duration runs to durationUntil when given, else to the session's end from sessionEnd; the
// change is end charge minus start charge, so 80 to 65 gives -15.
DashboardSession Reports::sessionRow(const SessionRecord& session, std::optional<std::int64_t> durationUntil) const
{
    const std::int64_t until = durationUntil.value_or(sessionEnd(session));
    DashboardSession row;
    row.id = session.id;
    row.startTs = session.start;
    row.lastTs = session.last;
    row.endTs = session.end;
    row.startedAt = m_time.iso(session.start);
    row.lastAt = m_time.iso(session.last);
    if (session.end)
        row.endedAt = m_time.iso(*session.end);
    row.mode = dashboardName(session.mode);
    row.darkWake = session.darkWake;
    row.startCharge = session.startCharge;
    row.endCharge = session.endCharge;
    row.startMah = session.startMAh;
    row.endMah = session.endMAh;
    row.imported = session.imported;
    row.duration = durationText(double(until - session.start));
    row.change = session.endCharge - session.startCharge;
    return row;
}

std::optional<SessionRecord> Reports::currentSession() const
{
    // An awake session, when there is one, is the current session: the last in the list. Otherwise
    // the session with the highest id wins, a missing id counting as 0.
    if (!m_lists->awakeSessions.empty())
        return m_lists->awakeSessions.back();
    if (m_lists->sessions.empty())
        return std::nullopt;
    // max_element keeps the first of equal ids.
    return *std::max_element(m_lists->sessions.begin(), m_lists->sessions.end(), [](const auto& a, const auto& b) {
        return a.id.value_or(0) < b.id.value_or(0);
    });
}

} // namespace quillmere
