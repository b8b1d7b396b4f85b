// Recorded days, and their summaries added up into weeks and months.
#include "QuillmereReports/Reports.h"

#include "QuillmereReports/ReportText.h"

#include <algorithm>
#include <functional>
#include <limits>
#include <map>

namespace quillmere {

namespace {

PeriodReports::Period period(const QString& key, std::vector<const DaySummary*> days)
{
    std::stable_sort(days.begin(), days.end(), [](const DaySummary* a, const DaySummary* b) { return a->date < b->date; });
    PeriodReports::Period period;
    period.key = key;
    period.firstDay = days.front()->date;
    period.lastDay = days.back()->date;
    period.recordedDays = std::int64_t(days.size());
    double sleepDrain = 0;
    std::int64_t sleepBatterySeconds = 0;
    const DaySummary* firstHealth = nullptr;
    const DaySummary* lastHealth = nullptr;
    for (const DaySummary* day : days) {
        period.readings += day->readings;
        period.batterySeconds += day->batterySeconds;
        period.chargingSeconds += day->chargingSeconds;
        period.idleSeconds += day->idleSeconds;
        period.awakeSeconds += day->awakeSeconds;
        period.observedDrain += day->observedDrain;
        period.darkWakes += day->darkWakes;
        sleepDrain += day->sleepDrain;
        sleepBatterySeconds += day->sleepBatterySeconds;
        if (day->health) {
            if (!firstHealth)
                firstHealth = day;
            lastHealth = day;
        }
    }
    period.battery = durationText(double(period.batterySeconds));
    period.charging = durationText(double(period.chargingSeconds));
    period.idle = durationText(double(period.idleSeconds));
    period.awake = durationText(double(period.awakeSeconds));
    period.averageBattery = durationText(double(period.batterySeconds) / double(period.recordedDays));
    period.sleepDrain = roundedHalfEven(sleepDrain, 1);
    if (sleepBatterySeconds >= 3600)
        period.sleepDrainPerHour = roundedHalfEven(sleepDrain / (double(sleepBatterySeconds) / 3600), 2);
    if (firstHealth) {
        period.startHealth = firstHealth->health;
        period.startCycles = firstHealth->cycles;
        period.endHealth = lastHealth->health;
        period.endCycles = lastHealth->cycles;
    }
    return period;
}

// The summaries grouped by the key of their day, newest group first (the keys
// are zero-padded, so text order is time order).
std::vector<PeriodReports::Period> periods(const std::vector<DaySummary>& summaries,
                                           const std::function<QString(const QString&)>& keyOf)
{
    std::map<QString, std::vector<const DaySummary*>, std::greater<>> groups;
    for (const DaySummary& summary : summaries)
        groups[keyOf(summary.date)].push_back(&summary);
    std::vector<PeriodReports::Period> result;
    result.reserve(groups.size());
    for (const auto& [key, days] : groups)
        result.push_back(period(key, days));
    return result;
}

} // namespace

std::vector<QString> Reports::recordedDays(const QString& today) const
{
    std::vector<QString> days = pastRecordedDays(m_history->firstReadingTime(false), today);
    days.push_back(today);
    std::sort(days.begin(), days.end(), std::greater<>());
    return days;
}

std::vector<QString> Reports::recordedDaysFrom(std::int64_t from, const QString& today) const
{
    return pastRecordedDays(m_history->nextReadingTime(from), today);
}

std::vector<QString> Reports::pastRecordedDays(std::optional<std::int64_t> next, const QString& today) const
{
    std::vector<QString> days;
    // From each recorded day straight to the next reading, rather than
    // through every calendar day in between: a long silence, or a reading
    // taken while the clock was far off, costs nothing. Day texts sort as the
    // days do, so a first reading after today (a clock set back) lists none.
    while (next) {
        const QString day = m_time.day(*next);
        if (!(day < today))
            break;
        const auto [start, end] = m_time.bounds(day);
        if (start <= *next && *next < end) {
            days.push_back(day);
            next = m_history->nextReadingTime(end);
        } else if (*next < std::numeric_limits<std::int64_t>::max()) {
            // A time beyond the calendar's reach has no day of its own.
            next = m_history->nextReadingTime(*next + 1);
        } else {
            break;
        }
    }
    return days;
}

PeriodReports Reports::periodReports(const std::vector<DaySummary>& summaries)
{
    return {periods(summaries, &LocalTime::isoWeek),
            periods(summaries, [](const QString& day) { return day.left(7); })};
}

} // namespace quillmere
