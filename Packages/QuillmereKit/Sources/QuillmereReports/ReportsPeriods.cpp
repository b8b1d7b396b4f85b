// Recorded days, and their summaries added up into weeks and months.
#include "QuillmereReports/Reports.h"

#include "QuillmereReports/ReportText.h"

#include <algorithm>
#include <functional>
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
    const std::int64_t first = m_history->firstReadingTime(false).value_or(m_time.bounds(today).start);
    std::vector<QString> days {today};
    // Day texts sort as the days do; a first reading after today (a clock set
    // back) walks no day at all.
    for (QString day = m_time.day(first); day < today; day = m_time.day(day, 1)) {
        const auto [start, end] = m_time.bounds(day);
        if (m_history->hasReadings(start, end))
            days.push_back(day);
    }
    std::sort(days.begin(), days.end(), std::greater<>());
    return days;
}

PeriodReports Reports::periodReports(const std::vector<DaySummary>& summaries)
{
    return {periods(summaries, &LocalTime::isoWeek),
            periods(summaries, [](const QString& day) { return day.left(7); })};
}

} // namespace quillmere
