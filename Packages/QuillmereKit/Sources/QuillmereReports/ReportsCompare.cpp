// Today so far against the same stretch of yesterday.
#include "QuillmereReports/Reports.h"

#include "QuillmereReports/ReportText.h"

#include <algorithm>

namespace quillmere {

namespace {

// Readings further apart than this leave a gap the pair does not speak for.
constexpr std::int64_t longestPair = 600;
constexpr std::int64_t shortestForRate = 1200;
constexpr std::size_t comparedApps = 5;
static_assert(comparedApps <= Reports::dayAppsListed, "the compared apps are the first of a day's list");

bool awakeOnBattery(const ReadingRecord& reading)
{
    return reading.mode == PowerMode::onBattery && !reading.darkWake;
}

} // namespace

std::optional<DayCompare> Reports::dayCompare(std::int64_t now) const
{
    return dayCompare(now, nullptr);
}

std::optional<DayCompare> Reports::dayCompare(std::int64_t now,
                                              const std::vector<DailyReport::AppSummary>* todaysApps) const
{
    const QString today = m_time.day(now);
    const std::int64_t todayStart = m_time.bounds(today).start;
    const std::int64_t yesterdayStart = m_time.bounds(m_time.day(today, -1)).start;
    const std::int64_t elapsed = now - todayStart;
    if (!m_history->hasReadings(yesterdayStart, todayStart))
        return std::nullopt;
    DayCompare compare;
    compare.today = compareSide(todayStart, now + 1, todaysApps);
    // The same number of seconds, not the same clock times: after a change of
    // the clocks both sides still cover equally long stretches.
    compare.yesterday = compareSide(yesterdayStart, std::min(yesterdayStart + elapsed + 1, todayStart));
    compare.through = elapsed;
    return compare;
}

DayCompare::Side Reports::compareSide(std::int64_t from, std::int64_t to,
                                      const std::vector<DailyReport::AppSummary>* apps) const
{
    DayCompare::Side side;
    const std::vector<ReadingRecord> readings = m_history->readings(from, to);
    for (std::size_t i = 1; i < readings.size(); ++i) {
        const ReadingRecord& before = readings[i - 1];
        const ReadingRecord& after = readings[i];
        if (!awakeOnBattery(before) || !awakeOnBattery(after) || after.ts - before.ts > longestPair)
            continue;
        side.batterySeconds += after.ts - before.ts;
        side.used += std::max<std::int64_t>(0, before.charge - after.charge);
    }
    side.watts = averageWatts(readings, PowerMode::onBattery);
    // A longer list of the same window ranks the same apps first.
    if (apps) {
        for (std::size_t i = 0; i < std::min(comparedApps, apps->size()); ++i)
            side.apps.push_back({(*apps)[i].app, (*apps)[i].energyShare});
    } else {
        for (DailyReport::AppSummary& app : appSummary(from, to, comparedApps))
            side.apps.push_back({std::move(app.app), app.energyShare});
    }
    if (side.batterySeconds >= shortestForRate)
        side.rate = roundedHalfEven(double(side.used) / (double(side.batterySeconds) / 3600), 1);
    return side;
}

} // namespace quillmere
