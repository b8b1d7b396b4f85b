// Health history: the stored health checks, the drops between them and the
// battery's pace of cycles.
#include "QuillmereReports/Reports.h"

#include "QuillmereReports/ReportText.h"

#include <algorithm>
#include <cmath>

namespace quillmere {

namespace {

// A battery that names no design cycle count, or one of 0 or less (which
// would make the expected health endless, or rise with wear, and a count of 0
// would leave the dashboard document unwritable), is taken to be designed for
// the usual 1000 cycles.
constexpr double usualDesignCycles = 1000;
// How far below the expected health a battery may sit and still wear normally.
constexpr double paceTolerance = 4;

HealthChange change(const HealthCheck& start, const HealthCheck& previous, const HealthCheck& current,
                    double designCycles, std::optional<std::int64_t> firstMeasured, const LocalTime& time,
                    const WearTally& tally, HotApps hotApps)
{
    HealthChange result;
    result.at = time.iso(current.ts);
    result.from = previous.health;
    result.to = current.health;
    result.cycles = current.cycles;
    result.since = time.iso(start.ts);
    result.days = roundedHalfEven(double(current.ts - start.ts) / 86400.0, 1);
    if (current.cycles && start.cycles)
        result.periodCycles = *current.cycles - *start.cycles;
    result.mahFrom = previous.nominalMAh;
    result.mahTo = current.nominalMAh;
    if (current.cycles) {
        const double expected = 100 - 20 * double(*current.cycles) / designCycles;
        result.expected = roundedHalfEven(expected, 1);
        result.pace = roundedHalfEven(expected - paceTolerance, 0) > double(current.health)
            ? HealthChange::Pace::faster
            : HealthChange::Pace::normal;
    }
    if (firstMeasured)
        result.trackedFrom = time.iso(std::max(start.ts, *firstMeasured));
    result.trackedSeconds = tally.pluggedSeconds + tally.batterySeconds;
    copyWear(tally, result);
    result.hotApps = std::move(hotApps);
    return result;
}

} // namespace

std::vector<HealthRow> Reports::healthHistory(std::size_t limit) const
{
    const std::size_t count = std::min(limit, m_lists->healthChecks.size());
    std::vector<HealthRow> rows;
    rows.reserve(count);
    const std::vector<HealthCheck>& checks = m_lists->healthChecks;
    for (auto check = checks.end() - std::ptrdiff_t(count); check != checks.end(); ++check) {
        HealthRow row;
        row.at = m_time.iso(check->ts);
        row.health = check->health;
        row.cycles = check->cycles;
        row.condition = check->condition;
        row.fullMah = check->fullChargeMAh;
        row.nominalMah = check->nominalMAh;
        row.designMah = check->designMAh;
        if (check->nominalMAh.value_or(0) != 0 && check->designMAh.value_or(0) != 0)
            row.capacityPercent = roundedHalfEven(double(*check->nominalMAh) * 100 / double(*check->designMAh), 1);
        rows.push_back(std::move(row));
    }
    return rows;
}

std::vector<HealthChange> Reports::healthChanges(std::optional<std::int64_t> designCycles) const
{
    const double design = designCycles.value_or(0) > 0 ? double(*designCycles) : usualDesignCycles;
    const std::optional<std::int64_t> firstMeasured = m_history->firstReadingTime(true);
    std::vector<HealthChange> changes;
    if (m_lists->healthChecks.size() < 2)
        return changes;

    // The level is the unbroken run of checks at one health, from its start
    // to the check just before the current one.
    const HealthCheck* start = &m_lists->healthChecks.front();
    const HealthCheck* previous = start;
    for (auto current = m_lists->healthChecks.begin() + 1; current != m_lists->healthChecks.end(); ++current) {
        if (current->health < previous->health) {
            const WearTally tally = wear(start->ts, current->ts);
            HotApps hot = hotApps(start->ts, current->ts, hotAppLimit);
            changes.push_back(change(*start, *previous, *current, design, firstMeasured, m_time, tally, std::move(hot)));
        }
        if (current->health != previous->health)
            start = &*current;
        previous = &*current;
    }
    std::reverse(changes.begin(), changes.end());
    return changes;
}

std::optional<LifetimePace> Reports::lifetimePace(std::int64_t now, std::optional<std::int64_t> cycles,
                                                  std::optional<std::int64_t> setupDate) const
{
    if (!setupDate || !cycles)
        return std::nullopt;
    const double days = double(now - *setupDate) / 86400.0;
    if (!(days > 0))
        return std::nullopt;
    LifetimePace pace;
    pace.since = m_time.iso(*setupDate);
    pace.days = std::int64_t(roundedHalfEven(days, 0));
    pace.cycles = *cycles;
    pace.cyclesPerWeek = roundedHalfEven(double(*cycles) / days * 7, 1);
    if (days < 30)
        pace.status = LifetimePace::Status::early;
    else if (double(*cycles) / days > 2)
        pace.status = LifetimePace::Status::unlikely;
    else
        pace.status = LifetimePace::Status::ok;
    return pace;
}

} // namespace quillmere
