/*
 * Builds the widget snapshot from one current reading. It holds the power draw in watts, a drain
 * estimate for the current session, the last unplugged sleep of the past day, the top apps of the
 * latest sweep and a summary of the last night. The static widgetSnapshot overloads first try
 * Reports over a recent slice reaching snapshotLookBack before the reading. When that slice throws
 * OutOfReach, they build again from the whole history. A store is wrapped in a StoredHistory, and
 * a SnapshotHistory is first updated to the same look-back so that its kept lists answer for the
 * recent slice. summary() flattens a NightReport into the NightSummary the snapshot carries.
 */
#include "QuillmereReports/Reports.h"
#include "QuillmereReports/ReportText.h"
#include "QuillmereReports/SnapshotHistory.h"
#include "QuillmereReports/StoredHistory.h"

#include <algorithm>
#include <limits>

namespace quillmere {

namespace {

// The snapshot looks back a day for the last sleep and 36 hours for the
// night, whose usual drain comes from the three weeks before it; five days
// more leave room for a long night and the session before it.
constexpr std::int64_t snapshotLookBack = 36 * 3600 + 26 * 86400;

} // namespace

std::vector<WidgetSnapshot::TopApp> Reports::liveApps(std::size_t limit) const
{
    // The instance's own history stands in for the static form's parameter.
    return liveApps(*m_history, limit);
}

std::vector<WidgetSnapshot::TopApp> Reports::liveApps(ReportHistory& history, std::size_t limit)
{
    // With no sweep stored yet there is nothing to rank, so the widget gets an empty list.
    const std::optional<std::int64_t> sweep = history.latestSweepTime();
    if (!sweep)
        return {};
    // The half-open range [sweep, sweep + 1) picks exactly the one second of the latest sweep;
    // SnapshotHistory answers this one-second shape from its cached sweep.
    std::vector<AppSampleRecord> samples = history.appSamples(*sweep, *sweep + 1);
    // Energy where the sampler measured it, else CPU: one sweep may mix both.
    const auto figure = [](const AppSampleRecord& s) { return s.hasEnergy ? s.usage.energy : s.usage.cpu; };
    // stable_sort keeps the store's order among apps with equal figures, so two apps at 5.0 stay
    // as read.
    std::stable_sort(samples.begin(), samples.end(),
                     [&](const auto& a, const auto& b) { return figure(a) > figure(b); });
    // A limit of 0 leaves nothing, and a limit above the count keeps every sample.
    samples.resize(std::min(limit, samples.size()));

    std::vector<WidgetSnapshot::TopApp> apps;
    apps.reserve(samples.size());
    for (const AppSampleRecord& sample : samples) {
        // Energy stays empty for an app without a measured figure, even though CPU ranked it in
        // energy's place.
        apps.push_back({sample.usage.app, sample.usage.cpu,
                        sample.hasEnergy ? std::optional(sample.usage.energy) : std::nullopt, sample.usage.gpu});
    }
    return apps;
}

WidgetSnapshot Reports::widgetSnapshot(const CurrentReading& current, Language language) const
{
    // Every window below is measured from the reading's own time, not from the clock.
    const std::int64_t now = current.ts;

    std::optional<DrainEstimate> drain;
    // Without a current session there is no estimate, and both rate and hours stay empty.
    if (const std::optional<SessionRecord> session = currentSession())
        drain = drainEstimate(*session, current.charge);

    std::optional<WidgetSnapshot::Sleep> lastSleep;
    // The sleep carries only figures: no texts written for it.
    const std::vector<AwayPeriod> periods = awayPeriods(now - 86400, now + 1, 0, PeriodTexts::leftOut);
    // Searching from the back finds the latest unplugged period and skips sleeps on power; with
    // none, lastSleep stays empty.
    const auto unplugged = std::find_if(periods.rbegin(), periods.rend(), [](const auto& p) { return p.unplugged; });
    if (unplugged != periods.rend())
        lastSleep = WidgetSnapshot::Sleep {unplugged->seconds, unplugged->drain, unplugged->darkWakes};

    std::optional<double> powerWatts;
    // A missing or zero draw leaves the watts empty; 12345 mW gives 12.345 W, rounded half-even to
    // 12.3.
    if (current.systemMW.value_or(0) != 0)
        powerWatts = roundedHalfEven(double(*current.systemMW) / 1000.0, 1);

    std::vector<WidgetSnapshot::TopApp> topApps = liveApps(Reports::mostTopApps);

    std::optional<NightSummary> night;
    // Reading the last night is where a recent history too short for the night may throw
    // OutOfReach, which the static overload catches.
    if (const std::optional<NightReport> report = lastNight(now))
        night = summary(*report);

    return WidgetSnapshot(current, dashboardName(current.mode()), powerWatts,
                          drain ? std::optional(drain->rate) : std::nullopt,
                          drain ? std::optional(drain->hours) : std::nullopt, lastSleep, std::move(topApps),
                          std::move(night), language);
}

WidgetSnapshot Reports::widgetSnapshot(std::shared_ptr<ReportHistory> history, const QTimeZone& timeZone,
                                      const CurrentReading& current, Language language)
{
    // The true argument is passed on unchanged to the whole-history fallback below; an empty
    // result skips straight to that fallback.
    if (const std::optional<Reports> recent =
            Reports::recent(history, timeZone, true, current.ts - snapshotLookBack)) {
        try {
            return recent->widgetSnapshot(current, language);
        } catch (const OutOfReach&) {
            // A night too long for the recent history: read all of it.
        }
    }
    // The fallback reads the full history, which is slower but reaches any night.
    return Reports(std::move(history), timeZone, true).widgetSnapshot(current, language);
}

WidgetSnapshot Reports::widgetSnapshot(std::shared_ptr<BatteryStore> store, const QTimeZone& timeZone,
                                      const CurrentReading& current, Language language)
{
    // A fresh StoredHistory per call keeps nothing in memory between snapshots.
    return widgetSnapshot(std::make_shared<StoredHistory>(std::move(store)), timeZone, current, language);
}

WidgetSnapshot Reports::widgetSnapshot(const std::shared_ptr<SnapshotHistory>& history, const QTimeZone& timeZone,
                                      const CurrentReading& current, Language language)
{
    // The update must come first, so that the kept lists cover the look-back the recent Reports
    // ask about; a store error propagates before any report is built.
    history->update(current.ts - snapshotLookBack);
    // The base pointer shares ownership with the caller's SnapshotHistory, so its kept lists
    // outlive this call.
    return widgetSnapshot(std::shared_ptr<ReportHistory>(history), timeZone, current, language);
}

NightSummary Reports::summary(const NightReport& night)
{
    NightSummary summary;
    summary.verdict = rawWord(night.verdict);
    summary.fromTs = night.fromTs;
    summary.toTs = night.toTs;
    summary.seconds = night.seconds;
    summary.overnight = night.overnight;
    summary.drain = night.drain;
    summary.drainPerHour = night.drainPerHour;
    summary.usualPerHour = night.usualPerHour;
    summary.darkWakes = night.darkWakes;
    // Without a cause, the three cause fields keep their defaults.
    if (night.cause) {
        summary.cause = rawWord(night.cause->kind);
        summary.causeName = night.cause->name;
        summary.causeCount = night.cause->count;
    }
    // The costliest stretch; of equal cost the longer, of equal length the first.
    const auto worst = std::max_element(
        night.awakeInTheDark.begin(), night.awakeInTheDark.end(), [](const DarkStretch& a, const DarkStretch& b) {
            // A missing drain counts as 0. Given (drain 2, 600 s) and (drain 2, 900 s), the pair
            // comparison picks the 900 s stretch.
            return std::pair(a.drain.value_or(0), a.seconds) < std::pair(b.drain.value_or(0), b.seconds);
        });
    // With no dark stretches, the dark fields keep their defaults.
    if (worst != night.awakeInTheDark.end()) {
        summary.darkSeconds = worst->seconds;
        summary.darkDrain = worst->drain;
        // Only the first holder's name is carried.
        if (!worst->holders.empty())
            summary.darkHolder = worst->holders.front().name;
    }
    return summary;
}

} // namespace quillmere
