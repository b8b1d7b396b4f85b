// The report of one local day.
#include "QuillmereReports/Reports.h"

#include "QuillmereReports/BatteryDraw.h"
#include "QuillmereReports/ReportText.h"

#include <algorithm>
#include <cstdlib>
#include <map>

namespace quillmere {

namespace {

// Changes of the charge count in points; one point weighs as much as a quarter of an hour.
constexpr std::int64_t secondsPerPoint = 900;
constexpr std::size_t notableKept = 8;
// The most neighbouring days whose records are read together: a run's
// readings are all held at once, a month of them a few megabytes.
constexpr std::size_t daysReadTogether = 31;

// An item and the clipped start it was made from, which orders the notable ones.
struct ClippedItem {
    DailyReport::Item item;
    std::int64_t start = 0;
    PowerMode mode = PowerMode::onBattery;
};

bool isNotableCandidate(const DailyReport::Item& item)
{
    return item.durationSeconds >= 300 || std::abs(item.change) >= 2;
}

// The awake stretches worth a look: the eight that weigh most, told in time
// order. Ordered by their start in seconds, not by its text: in the hour the
// clocks go back, a later start can have the earlier local time.
std::vector<DailyReport::Item> notable(const std::vector<ClippedItem>& items, std::int64_t& candidates)
{
    std::vector<const ClippedItem*> chosen;
    for (const ClippedItem& clipped : items) {
        if (isNotableCandidate(clipped.item))
            chosen.push_back(&clipped);
    }
    candidates = std::int64_t(chosen.size());
    const auto score = [](const ClippedItem* c) {
        return c->item.durationSeconds + secondsPerPoint * std::abs(c->item.change);
    };
    std::stable_sort(chosen.begin(), chosen.end(),
                     [&](const ClippedItem* a, const ClippedItem* b) { return score(a) > score(b); });
    chosen.resize(std::min(notableKept, chosen.size()));
    std::stable_sort(chosen.begin(), chosen.end(),
                     [](const ClippedItem* a, const ClippedItem* b) { return a->start < b->start; });
    std::vector<DailyReport::Item> result;
    result.reserve(chosen.size());
    for (const ClippedItem* clipped : chosen)
        result.push_back(clipped->item);
    return result;
}

} // namespace

DailyReport Reports::dailyReport(const QString& day) const
{
    const LocalTime::Bounds bounds = m_time.bounds(day);
    return dailyReport(day, bounds, m_history->readingLevels(bounds.start, bounds.end),
                       appSummary(bounds.start, bounds.end, dayAppsListed));
}

void Reports::eachDailyReport(const std::vector<QString>& days, const std::function<void(DailyReport)>& take) const
{
    // Day texts sort as the days do.
    std::vector<QString> ordered = days;
    std::sort(ordered.begin(), ordered.end());
    std::vector<LocalTime::Bounds> bounds;
    bounds.reserve(ordered.size());
    for (const QString& day : ordered)
        bounds.push_back(m_time.bounds(day));

    for (std::size_t first = 0; first < ordered.size();) {
        // A run of days, each starting where the one before ends.
        std::size_t end = first + 1;
        while (end < ordered.size() && end - first < daysReadTogether && bounds[end].start == bounds[end - 1].end)
            ++end;
        const std::int64_t runStart = bounds[first].start;
        const std::int64_t runEnd = bounds[end - 1].end;
        // The day of the run that holds ts: the next one as a rule, the
        // records coming in time order.
        std::size_t current = first;
        const auto dayOf = [&](std::int64_t ts) {
            if (ts < bounds[current].start || ts >= bounds[current].end) {
                const auto holding = std::partition_point(bounds.begin() + std::ptrdiff_t(first),
                                                          bounds.begin() + std::ptrdiff_t(end),
                                                          [ts](const LocalTime::Bounds& day) { return day.end <= ts; });
                current = std::size_t(holding - bounds.begin());
            }
            return current - first;
        };
        std::vector<BatteryDraw> draws(end - first);
        for (const SweepEnergy& sweep : m_history->sweepEnergies(runStart, runEnd))
            draws[dayOf(sweep.ts)].add(sweep);
        AppNames names;
        m_history->eachAppSampleFigures(runStart, runEnd, true, names, [&](std::span<const AppSampleFigures> samples) {
            for (const AppSampleFigures& sample : samples)
                draws[dayOf(sample.ts)].add(sample);
        });
        // The run's readings in one read, each day's the stretch of them
        // within its bounds: the days of a run leave no gap between them.
        const std::vector<ReadingRecord> readings = m_history->readingLevels(runStart, runEnd);
        auto dayReadings = readings.begin();
        for (std::size_t day = first; day < end; ++day) {
            const auto dayEnd = std::partition_point(dayReadings, readings.end(), [&](const ReadingRecord& reading) {
                return reading.ts < bounds[day].end;
            });
            take(dailyReport(ordered[day], bounds[day], std::span(dayReadings, dayEnd),
                             draws[day - first].summary(names, dayAppsListed)));
            dayReadings = dayEnd;
        }
        first = end;
    }
}

DailyReport Reports::dailyReport(const QString& day, LocalTime::Bounds bounds,
                                 std::span<const ReadingRecord> readings,
                                 std::vector<DailyReport::AppSummary> apps) const
{
    const auto [start, end] = bounds;

    // Awake stretches clipped to the day and the seconds they add per mode.
    std::map<PowerMode, std::int64_t> secondsByMode;
    std::vector<ClippedItem> items;
    bool imported = false;
    for (const SessionRecord& session : m_lists->awakeSessions) {
        const std::int64_t sessionEnds = sessionEnd(session);
        if (session.start >= end || sessionEnds < start)
            continue;
        imported = imported || session.imported;
        const std::int64_t from = std::max(session.start, start);
        const std::int64_t to = std::min(sessionEnds, end);
        if (from >= to)
            continue;
        secondsByMode[session.mode] += to - from;

        std::int64_t change = session.endCharge - session.startCharge;
        if (session.start < start || sessionEnds > end) {
            // Crossing midnight, the session's own charges belong partly to
            // another day: the day's own readings tell its share.
            const ReadingRecord* first = nullptr;
            const ReadingRecord* last = nullptr;
            for (const ReadingRecord& reading : readings) {
                if (reading.darkWake || reading.ts < from || reading.ts > to)
                    continue;
                if (!first)
                    first = &reading;
                last = &reading;
            }
            change = first && last != first ? last->charge - first->charge : 0;
        }
        DailyReport::Item item;
        item.startedAt = m_time.iso(from);
        item.endedAt = m_time.iso(to);
        item.mode = dashboardName(session.mode);
        item.durationSeconds = to - from;
        item.duration = durationText(double(item.durationSeconds));
        item.change = change;
        items.push_back({std::move(item), from, session.mode});
    }

    DailyReport report;
    DaySummary& summary = report.summary;
    std::int64_t candidates = 0;
    report.notableSessions = notable(items, candidates);

    const ClippedItem* longest = nullptr;
    for (const ClippedItem& clipped : items) {
        if (clipped.mode == PowerMode::onBattery) {
            summary.observedDrain += std::max<std::int64_t>(0, -clipped.item.change);
            // Of equally long stretches the first stays.
            if (!longest || clipped.item.durationSeconds > longest->item.durationSeconds)
                longest = &clipped;
        } else if (clipped.mode == PowerMode::charging) {
            summary.observedGain += std::max<std::int64_t>(0, clipped.item.change);
        }
    }
    if (longest) {
        summary.longestBattery = longest->item.duration;
        summary.longestBatteryChange = longest->item.change;
        summary.longestBatterySeconds = longest->item.durationSeconds;
    }
    report.sessions.reserve(items.size());
    for (ClippedItem& clipped : items)
        report.sessions.push_back(std::move(clipped.item));

    // Each away period counts with the share of it that falls in the day.
    report.away = awayPeriods(start, end);
    double sleepDrain = 0;
    for (const AwayPeriod& period : report.away) {
        const std::int64_t inside = std::max<std::int64_t>(0, std::min(period.toTs, end) - std::max(period.fromTs, start));
        summary.awaySeconds += inside;
        if (period.unplugged) {
            summary.sleepBatterySeconds += inside;
            if (period.seconds > 0)
                sleepDrain += double(period.drain.value_or(0)) * double(inside) / double(period.seconds);
        }
    }
    summary.sleepDrain = roundedHalfEven(sleepDrain, 1);
    if (summary.sleepBatterySeconds >= 3600)
        summary.sleepDrainPerHour = roundedHalfEven(sleepDrain / (double(summary.sleepBatterySeconds) / 3600), 2);

    // start − 1, so that a dark wake at the day's first second counts.
    WakeCount wakes = backgroundWakes(start - 1, end);
    summary.darkWakes = wakes.count;
    summary.wakeCauses = std::move(wakes.causes);

    const auto secondsIn = [&](PowerMode mode) {
        const auto found = secondsByMode.find(mode);
        return found == secondsByMode.end() ? 0 : found->second;
    };
    summary.batterySeconds = secondsIn(PowerMode::onBattery);
    summary.chargingSeconds = secondsIn(PowerMode::charging);
    summary.idleSeconds = secondsIn(PowerMode::notCharging) + secondsIn(PowerMode::fullyCharged);
    summary.awakeSeconds = summary.batterySeconds + summary.chargingSeconds + summary.idleSeconds;

    if (const std::optional<HealthCheck> check = healthOn(day)) {
        summary.health = check->health;
        summary.cycles = check->cycles;
    }

    summary.readings = std::count_if(readings.begin(), readings.end(), [](const auto& r) { return !r.darkWake; });
    summary.sessions = std::int64_t(report.sessions.size());
    summary.notableSessions = std::int64_t(report.notableSessions.size());
    summary.briefChecks = summary.sessions - candidates;
    summary.otherNotableSessions = candidates - summary.notableSessions;

    summary.averageBatteryWatts = averageWatts(readings, PowerMode::onBattery);

    if (!readings.empty()) {
        summary.firstCharge = readings.front().charge;
        summary.lastCharge = readings.back().charge;
        const auto [lowest, highest] = std::minmax_element(
            readings.begin(), readings.end(), [](const auto& a, const auto& b) { return a.charge < b.charge; });
        summary.minCharge = lowest->charge;
        summary.maxCharge = highest->charge;
    }
    summary.imported = imported;

    summary.date = day;
    summary.dayStartTs = start;
    summary.dayEndTs = end;
    summary.battery = durationText(double(summary.batterySeconds));
    summary.charging = durationText(double(summary.chargingSeconds));
    summary.idle = durationText(double(summary.idleSeconds));
    summary.awake = durationText(double(summary.awakeSeconds));
    summary.away = durationText(double(summary.awaySeconds));

    report.levels.reserve(readings.size());
    for (const ReadingRecord& reading : readings) {
        report.levels.push_back({reading.ts, m_time.iso(reading.ts), reading.charge, dashboardName(reading.mode),
                                 reading.darkWake, reading.systemMilliwatts, std::nullopt, std::nullopt});
    }
    report.wakes = wakeMarks(start, end);
    report.apps = std::move(apps);
    return report;
}

std::optional<HealthCheck> Reports::healthOn(const QString& day) const
{
    // Only the day is compared: a check later on the same day still counts.
    for (auto check = m_lists->healthChecks.rbegin(); check != m_lists->healthChecks.rend(); ++check) {
        if (m_time.day(check->ts) <= day)
            return *check;
    }
    return std::nullopt;
}

} // namespace quillmere
