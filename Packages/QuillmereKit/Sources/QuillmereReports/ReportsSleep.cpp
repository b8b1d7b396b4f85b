// The sleep overview: how the Mac slept over the last seven days.
#include "QuillmereReports/Reports.h"

#include "QuillmereReports/ReportText.h"

#include <algorithm>

namespace quillmere {

namespace {

constexpr std::int64_t overviewWindow = 7 * 86400;
constexpr std::int64_t listedNights = 14 * 86400;
constexpr std::int64_t shortestSleep = 1800;

} // namespace

// Totals cover the last seven days, or from the earliest session's start if that is later, while
// the listed nights reach back fourteen days.
SleepOverview Reports::sleepOverview(std::int64_t now) const
{
    std::int64_t historyStart = now;
    if (const std::vector<SessionRecord>& sessions = m_lists->sessions; !sessions.empty()) {
        historyStart = std::min_element(sessions.begin(), sessions.end(), [](const auto& a, const auto& b) {
                           return a.start < b.start;
                       })->start;
    }
    const std::int64_t windowStart = std::max(now - overviewWindow, historyStart);

    std::vector<AwayPeriod> sleeps = awayPeriods(now - listedNights, now + 1);
    // Sleeps under 30 minutes are dropped from both the totals and the list.
    std::erase_if(sleeps, [](const AwayPeriod& period) { return period.seconds < shortestSleep; });

    SleepOverview overview;
    std::int64_t asleepSeconds = 0;
    std::int64_t unpluggedSeconds = 0;
    std::int64_t nightSeconds = 0;
    std::int64_t drain = 0;
    for (const AwayPeriod& sleep : sleeps) {
        // A sleep counts for the window when it ended inside it; only its
        // part inside the window counts as night.
        if (sleep.toTs <= windowStart)
            continue;
        // Asleep and unplugged time, and the drain, take the whole sleep, even the part before the
        // window.
        asleepSeconds += sleep.seconds;
        if (sleep.unplugged) {
            unpluggedSeconds += sleep.seconds;
            drain += sleep.drain.value_or(0);
        }
        const std::int64_t clippedStart = std::max(sleep.fromTs, windowStart);
        nightSeconds += sleep.toTs - clippedStart;
        overview.nightWakes += backgroundWakes(clippedStart, sleep.toTs).count;
    }

    // Each cause's share is its count over all wakes; 12 of 40 wakes gives 30.0 percent.
    const WakeCount wakes = backgroundWakes(windowStart, now + 1);
    overview.wakes = wakes.count;
    for (const auto& [cause, count] : wakes.causes)
        overview.causes.push_back({cause, count, roundedHalfEven(double(count) * 100 / double(wakes.count), 1)});
    // The causes come in word order, which stays among equal counts.
    std::stable_sort(overview.causes.begin(), overview.causes.end(),
                     [](const auto& a, const auto& b) { return a.count > b.count; });

    const double nightHours = double(nightSeconds) / 3600;
    const double unpluggedHours = double(unpluggedSeconds) / 3600;
    overview.nightHours = roundedHalfEven(nightHours, 1);
    overview.asleepHours = roundedHalfEven(double(asleepSeconds) / 3600, 1);
    overview.unpluggedHours = roundedHalfEven(unpluggedHours, 1);
    // Rates are given only once at least an hour is covered, so a few minutes cannot make a large
    // rate.
    if (unpluggedHours >= 1)
        overview.drainPerHour = roundedHalfEven(double(drain) / unpluggedHours, 2);
    if (nightHours >= 1)
        overview.wakesPerHour = roundedHalfEven(double(overview.nightWakes) / nightHours, 1);

    // The nights are listed in the reverse of the order awayPeriods returned them.
    overview.nights.assign(std::make_move_iterator(sleeps.rbegin()), std::make_move_iterator(sleeps.rend()));
    return overview;
}

} // namespace quillmere
