// Away periods: the gaps between awake sessions.
#include "QuillmereReports/Reports.h"

#include "QuillmereReports/ReportText.h"

#include <algorithm>
#include <limits>

namespace quillmere {

namespace {

// The first event at or after ts in a list ordered by time.
std::vector<PowerEventRecord>::const_iterator firstFrom(const std::vector<PowerEventRecord>& events,
                                                        std::int64_t ts)
{
    return std::partition_point(events.begin(), events.end(),
                                [ts](const PowerEventRecord& event) { return event.ts < ts; });
}

std::optional<PowerEventRecord> firstOfKind(const std::vector<PowerEventRecord>& events, PowerEventKind kind,
                                            std::int64_t from, std::int64_t to)
{
    for (auto event = firstFrom(events, from); event != events.end() && event->ts < to; ++event) {
        if (event->kind == kind)
            return *event;
    }
    return std::nullopt;
}

} // namespace

std::vector<AwayPeriod> Reports::awayPeriods(std::int64_t from, std::int64_t to) const
{
    return awayPeriods(from, to, 0, PeriodTexts::written);
}

std::vector<AwayPeriod> Reports::awayPeriods(std::int64_t from, std::int64_t to, std::int64_t shortest,
                                             PeriodTexts texts) const
{
    checkReach(from);
    // The last session that ended before the window gives the first gap in it
    // its earlier side, and the first session that starts at or after the
    // window's end gives the last gap its later side: a gap that straddles an
    // edge, or holds the whole window, is found whole.
    std::int64_t latestBefore = 0;
    for (const SessionRecord& session : m_lists->awakeSessions) {
        if (session.last < from)
            latestBefore = std::max(latestBefore, session.last);
    }
    std::vector<const SessionRecord*> kept;
    for (const SessionRecord& session : m_lists->awakeSessions) {
        if (session.start < to) {
            if (sessionEnd(session) >= latestBefore)
                kept.push_back(&session);
        } else {
            kept.push_back(&session);
            break;
        }
    }
    std::vector<AwayPeriod> periods;
    for (std::size_t i = 1; i < kept.size(); ++i) {
        // A period never outlasts the gap between its two sessions.
        if (kept[i]->start - kept[i - 1]->last < shortest)
            continue;
        if (auto found = period(*kept[i - 1], *kept[i], from, to, texts))
            periods.push_back(std::move(*found));
    }
    return periods;
}

std::optional<AwayPeriod> Reports::period(const SessionRecord& earlier, const SessionRecord& later,
                                          std::int64_t windowStart, std::int64_t windowEnd, PeriodTexts texts) const
{
    if (later.start - earlier.last < 60 || windowStart >= later.start || earlier.last >= windowEnd)
        return std::nullopt;

    const bool bothOnBattery = earlier.mode == PowerMode::onBattery && later.mode == PowerMode::onBattery;
    std::int64_t end = later.start;
    bool unplugged = bothOnBattery;
    if (earlier.imported || later.imported) {
        // A rebuilt session's edges are guesses: only a logged sleep and wake
        // between them show that the Mac was away.
        const auto sleep = firstOfKind(powerEvents(), PowerEventKind::sleep, earlier.last, later.start);
        if (!sleep)
            return std::nullopt;
        const auto wake = firstOfKind(powerEvents(), PowerEventKind::wake, sleep->ts + 1, later.start + 1);
        if (!wake)
            return std::nullopt;
        const bool wokeEarly = wake->ts < later.start - 60;
        end = wokeEarly ? wake->ts : later.start;
        if (end - earlier.last < 60 || windowStart >= end)
            return std::nullopt;
        unplugged = !wokeEarly && bothOnBattery && earlier.endCharge >= later.startCharge;
    }

    AwayPeriod period;
    period.fromTs = earlier.last;
    period.toTs = end;
    period.seconds = period.toTs - period.fromTs;
    period.startCharge = earlier.endCharge;
    period.endCharge = later.startCharge;
    if (texts == PeriodTexts::written) {
        period.from = m_time.iso(period.fromTs);
        period.to = m_time.iso(period.toTs);
        period.duration = durationText(static_cast<double>(period.seconds));
        period.beforeMode = dashboardName(earlier.mode);
        period.afterMode = dashboardName(later.mode);
    }
    period.unplugged = unplugged;
    if (unplugged) {
        period.drain = earlier.endCharge - later.startCharge;
        if (earlier.endMAh && later.startMAh && *earlier.endMAh != 0 && *later.startMAh != 0)
            period.drainMAh = *earlier.endMAh - *later.startMAh;
        if (period.seconds >= 1800) {
            const double hours = static_cast<double>(period.seconds) / 3600;
            period.drainPerHour = roundedHalfEven(static_cast<double>(*period.drain) / hours, 2);
        }
    }
    WakeCount wakes = backgroundWakes(period.fromTs, period.toTs);
    period.darkWakes = wakes.count;
    period.topCause = topCause(wakes.causes);
    period.causes = std::move(wakes.causes);
    return period;
}

WakeCount Reports::backgroundWakes(std::int64_t after, std::int64_t before) const
{
    WakeCount wakes;
    if (after == std::numeric_limits<std::int64_t>::max())
        return wakes;
    const std::vector<PowerEventRecord>& events = powerEvents();
    for (auto event = firstFrom(events, after + 1); event != events.end() && event->ts < before; ++event) {
        if (event->kind == PowerEventKind::darkWake) {
            ++wakes.causes[event->cause.value_or(QStringLiteral("other"))];
            ++wakes.count;
        }
    }
    if (wakes.count > 0)
        return wakes;
    // Without the log's dark wakes, the recorder's dark-wake sessions tell how
    // often. The sessions are in start order: only those that start between
    // the two are looked at, not weeks of them for every period.
    const auto first = std::upper_bound(m_lists->sessions.begin(), m_lists->sessions.end(), after,
                                        [](std::int64_t ts, const SessionRecord& session) { return ts < session.start; });
    const auto last = std::lower_bound(first, m_lists->sessions.end(), before,
                                       [](const SessionRecord& session, std::int64_t ts) { return session.start < ts; });
    wakes.count = std::count_if(first, last, [](const SessionRecord& session) { return session.darkWake; });
    return wakes;
}

std::optional<QString> Reports::topCause(const std::map<QString, std::int64_t>& causes)
{
    // The map runs in text order, so the first of equal counts wins.
    const auto top = std::max_element(causes.begin(), causes.end(),
                                      [](const auto& a, const auto& b) { return a.second < b.second; });
    if (top == causes.end())
        return std::nullopt;
    return top->first;
}

} // namespace quillmere
