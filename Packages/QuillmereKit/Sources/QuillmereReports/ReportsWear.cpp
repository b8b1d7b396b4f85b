// Wear: what the battery went through, and the apps busy while the chip ran hot.
#include "QuillmereReports/Reports.h"

#include "QuillmereReports/ReportText.h"

#include <algorithm>

namespace quillmere {

namespace {

constexpr std::int64_t wearWindow = 30 * 86400;
// Readings further apart than this leave the time between them unknown.
constexpr std::int64_t longestGap = 600;
constexpr double hotChip = 70; // °C
// An app is busy in a sample at this CPU figure or more, or at this GPU figure.
constexpr double busyCPU = 20;
constexpr double busyGPU = 10;

// The seconds between two readings go to the state of the earlier one.
void add(std::int64_t seconds, const ReadingRecord& earlier, WearTally& tally)
{
    const bool plugged = earlier.mode != PowerMode::onBattery;
    const bool charging = earlier.mode == PowerMode::charging;
    if (plugged) {
        tally.pluggedSeconds += seconds;
        if (earlier.charge > 94)
            tally.highChargeSeconds += seconds;
    } else {
        tally.batterySeconds += seconds;
    }
    if (const std::optional<double> temperature = earlier.batteryTemperature) {
        tally.batteryTrackedSeconds += seconds;
        // The peak never falls; a temperature that is no number is never above it.
        if (*temperature >= tally.batteryPeak)
            tally.batteryPeak = *temperature;
        if (*temperature >= 35) {
            tally.batteryWarmSeconds += seconds;
            if (charging)
                tally.batteryWarmChargingSeconds += seconds;
        }
        if (plugged && *temperature >= 40)
            tally.batteryHotPluggedSeconds += seconds;
    }
    if (const std::optional<std::int64_t> level = earlier.thermal) {
        tally.thermalTrackedSeconds += seconds;
        if (*level > 0) {
            tally.warmSeconds += seconds;
            if (charging)
                tally.warmChargingSeconds += seconds;
        }
    }
}

} // namespace

WearTally Reports::wear(std::int64_t from, std::int64_t through) const
{
    WearTally tally;
    // A span of months: its readings pass one at a time, the one before kept.
    std::optional<ReadingRecord> previous;
    m_history->eachWearReading(from, through + 1, [&](const ReadingRecord& reading) {
        if (reading.thermal && !tally.thermalSince)
            tally.thermalSince = reading.ts;
        if (reading.mode == PowerMode::onBattery) {
            tally.lowestOnBattery = std::min(tally.lowestOnBattery.value_or(reading.charge), reading.charge);
            // A run of low readings on battery is one deep discharge.
            const bool runGoesOn = previous && previous->charge <= 20 && previous->mode == PowerMode::onBattery;
            if (reading.charge <= 20 && !runGoesOn)
                ++tally.deepDischarges;
        }
        if (previous) {
            // The battery's own count needs no even spacing: it counts through any gap.
            if (reading.thermallyLimitedSeconds && previous->thermallyLimitedSeconds) {
                const std::int64_t growth = *reading.thermallyLimitedSeconds - *previous->thermallyLimitedSeconds;
                if (growth > 0)
                    tally.heatLimitedSeconds += growth;
            }
            // Whatever happened after a dark wake's reading, the Mac was asleep for most of it.
            const std::int64_t gap = reading.ts - previous->ts;
            if (gap >= 1 && gap <= longestGap && !previous->darkWake)
                add(gap, *previous, tally);
        }
        previous = reading;
    });
    return tally;
}

HotApps Reports::hotApps(std::int64_t from, std::int64_t through, std::size_t limit) const
{
    return ranked(HotActivity::of(m_history->hotSamples(from, through + 1, hotChip, busyCPU, busyGPU)), limit);
}

HotApps Reports::ranked(HotActivity activity, std::size_t limit)
{
    HotApps result;
    result.minutes = activity.sweeps;

    std::vector<HotActivity::App>& apps = activity.apps;
    std::sort(apps.begin(), apps.end(), [](const HotActivity::App& a, const HotActivity::App& b) {
        if (a.samples != b.samples)
            return a.samples > b.samples;
        if (a.cpu != b.cpu)
            return a.cpu > b.cpu;
        return a.app < b.app;
    });
    apps.resize(std::min(limit, apps.size()));
    for (const HotActivity::App& busy : apps) {
        const double count = double(busy.samples);
        result.apps.push_back(
            {busy.app, busy.samples, roundedHalfEven(busy.cpu / count, 1), roundedHalfEven(busy.gpu / count, 1)});
    }
    return result;
}

WearInsights Reports::wearInsights(std::int64_t now) const
{
    return wearInsights(now, nullptr);
}

WearInsights Reports::wearInsights(std::int64_t now, DashboardCache* cache) const
{
    const std::int64_t first = m_history->firstReadingTime(false).value_or(now);
    const std::int64_t start = std::max(first, now - wearWindow);
    const WearTally tally = wear(start, now);

    WearInsights insights;
    std::vector<const HealthCheck*> checks;
    std::vector<const HealthCheck*> withCapacity;
    std::vector<const HealthCheck*> withCycles;
    for (const HealthCheck& check : m_lists->healthChecks) {
        if (check.ts < start)
            continue;
        checks.push_back(&check);
        if (check.cycles)
            withCycles.push_back(&check);
        if (check.nominalMAh.value_or(0) != 0)
            withCapacity.push_back(&check);
    }
    if (withCycles.size() >= 2)
        insights.cycles = *withCycles.back()->cycles - *withCycles.front()->cycles;
    if (withCapacity.size() >= 2) {
        insights.capacityChangeMah = *withCapacity.back()->nominalMAh - *withCapacity.front()->nominalMAh;
        insights.capacitySince = m_time.iso(withCapacity.front()->ts);
    }

    const double days = double(now - start) / 86400.0;
    insights.since = m_time.iso(start);
    insights.days = roundedHalfEven(days, 1);
    insights.batterySeconds = tally.batterySeconds;
    copyWear(tally, insights);
    if (tally.thermalSince)
        insights.thermalSince = m_time.iso(*tally.thermalSince);
    if (cache) {
        const auto read = [this](std::int64_t from, std::int64_t to) {
            return m_history->hotSamples(from, to, hotChip, busyCPU, busyGPU);
        };
        insights.hotApps = ranked(cache->hotActivity(*this, start, now + 1, read), hotAppLimit);
    } else {
        insights.hotApps = hotApps(start, now, hotAppLimit);
    }
    if (days >= 3)
        insights.cyclesPerWeek = roundedHalfEven(double(insights.cycles) / days * 7, 1);
    return insights;
}

} // namespace quillmere
