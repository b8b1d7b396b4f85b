/*
 * Gives the default answers of the history's narrower queries, each built from a broad query that
 * every history must supply. A history with a quicker way overrides any of them. These versions
 * load the whole list first, so they cost as much as the broad query does.
 */
#include "QuillmereReports/ReportHistory.h"

#include <algorithm>
#include <limits>

namespace quillmere {

std::vector<SessionRecord> ReportHistory::sessionsFrom(std::int64_t from)
{
    std::vector<SessionRecord> sessions = allSessions();
    // allSessions() is ordered by start, so dropping the sessions that start before from leaves
    // the rest in that same order.
    sessions.erase(std::remove_if(sessions.begin(), sessions.end(),
                                  [from](const SessionRecord& session) { return session.start < from; }),
                   sessions.end());
    return sessions;
}

std::optional<std::int64_t> ReportHistory::latestAwakeSessionEnd(std::int64_t startedBefore)
{
    std::optional<std::int64_t> latest;
    for (const SessionRecord& session : allSessions()) {
        // Dark-wake sessions and sessions starting at or after startedBefore don't count; when
        // none is left the result is none.
        if (session.darkWake || session.start >= startedBefore)
            continue;
        // An open session has no end, so its last reading stands in: a session last read at 400
        // reaches 400. value_or(end) lets the first session counted seed latest.
        const std::int64_t end = session.end.value_or(session.last);
        latest = std::max(latest.value_or(end), end);
    }
    return latest;
}

std::shared_ptr<const std::vector<PowerEventRecord>> ReportHistory::powerEventsFrom(std::int64_t from)
{
    return std::make_shared<const std::vector<PowerEventRecord>>(
        powerEvents(from, std::numeric_limits<std::int64_t>::max()));
}

std::optional<std::int64_t> ReportHistory::nextReadingTime(std::int64_t from)
{
    const std::vector<ReadingRecord> later = readings(from, std::numeric_limits<std::int64_t>::max());
    // readings() is oldest first, so the front is the earliest reading at or after from; an empty
    // range gives none.
    return later.empty() ? std::nullopt : std::optional(later.front().ts);
}

std::optional<std::int64_t> ReportHistory::firstMeasuredSessionStart()
{
    std::optional<std::int64_t> first;
    for (const SessionRecord& session : allSessions()) {
        // Imported sessions are skipped, so a history holding only imported sessions gives none.
        if (!session.imported)
            first = std::min(first.value_or(session.start), session.start);
    }
    return first;
}

void ReportHistory::eachReading(std::int64_t from, std::int64_t to,
                                const std::function<void(const ReadingRecord&)>& visit)
{
    for (const ReadingRecord& reading : readings(from, to))
        visit(reading);
}

void ReportHistory::eachAppSample(std::int64_t from, std::int64_t to,
                                  const std::function<void(const AppSampleRecord&)>& visit)
{
    for (const AppSampleRecord& sample : appSamples(from, to))
        visit(sample);
}

std::vector<ReadingRecord> ReportHistory::readingLevels(std::int64_t from, std::int64_t to)
{
    return readings(from, to);
}

void ReportHistory::eachWearReading(std::int64_t from, std::int64_t to,
                                    const std::function<void(const ReadingRecord&)>& visit)
{
    eachReading(from, to, visit);
}

std::vector<SweepEnergy> ReportHistory::sweepEnergies(std::int64_t from, std::int64_t to)
{
    std::vector<SweepEnergy> energies;
    for (const SweepRecord& sweep : sweeps(from, to))
        energies.push_back({sweep.ts, sweep.mode, sweep.totalEnergy});
    return energies;
}

void ReportHistory::eachAppSampleFigures(std::int64_t from, std::int64_t to, bool onBatteryOnly, AppNames& names,
                                         const std::function<void(std::span<const AppSampleFigures>)>& visit)
{
    eachAppSample(from, to, [&](const AppSampleRecord& sample) {
        if (onBatteryOnly && sample.mode != PowerMode::onBattery)
            return;
        // Each sample is filtered by mode when asked, its app is turned into its number in names,
        // and it is handed over as a batch of one.
        const AppSampleFigures figures {sample.ts,        names.number(sample.usage.app), sample.mode,
                                        sample.hasEnergy, sample.usage.cpu,               sample.usage.energy,
                                        sample.usage.gpu};
        visit(std::span(&figures, 1));
    });
}

HotSamples ReportHistory::hotSamples(std::int64_t from, std::int64_t to, double minimumChip, double busyCPU,
                                     double busyGPU)
{
    HotSamples hot;
    for (const SweepRecord& sweep : sweeps(from, to)) {
        if (sweep.chipTemperature && *sweep.chipTemperature >= minimumChip)
            hot.sweeps.push_back(sweep.ts);
    }
    // The store already filters by chip temperature; a sample stays only if its CPU reaches
    // busyCPU or its GPU reaches busyGPU.
    for (const AppSampleRecord& sample : appSamples(from, to, std::nullopt, minimumChip)) {
        if (sample.usage.cpu < busyCPU && sample.usage.gpu < busyGPU)
            continue;
        // A linear search gives each app the index of its first appearance: apps A, B, A are
        // numbered 0, 1, 0, and each sample records that index into hot.apps.
        const std::size_t app = std::size_t(std::find(hot.apps.begin(), hot.apps.end(), sample.usage.app) - hot.apps.begin());
        if (app == hot.apps.size())
            hot.apps.push_back(sample.usage.app);
        hot.samples.push_back({sample.ts, app, sample.usage.cpu, sample.usage.gpu});
    }
    return hot;
}

} // namespace quillmere
