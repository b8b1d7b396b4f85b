#include "QuillmereReports/ReportHistory.h"

#include <algorithm>
#include <limits>
#include <map>

namespace quillmere {

std::vector<SessionRecord> ReportHistory::sessionsFrom(std::int64_t from)
{
    std::vector<SessionRecord> sessions = allSessions();
    sessions.erase(std::remove_if(sessions.begin(), sessions.end(),
                                  [from](const SessionRecord& session) { return session.start < from; }),
                   sessions.end());
    return sessions;
}

std::optional<std::int64_t> ReportHistory::latestAwakeSessionEnd(std::int64_t startedBefore)
{
    std::optional<std::int64_t> latest;
    for (const SessionRecord& session : allSessions()) {
        if (session.darkWake || session.start >= startedBefore)
            continue;
        const std::int64_t end = session.end.value_or(session.last);
        latest = std::max(latest.value_or(end), end);
    }
    return latest;
}

std::optional<std::int64_t> ReportHistory::nextReadingTime(std::int64_t from)
{
    const std::vector<ReadingRecord> later = readings(from, std::numeric_limits<std::int64_t>::max());
    return later.empty() ? std::nullopt : std::optional(later.front().ts);
}

std::optional<std::int64_t> ReportHistory::firstMeasuredSessionStart()
{
    std::optional<std::int64_t> first;
    for (const SessionRecord& session : allSessions()) {
        if (!session.imported)
            first = std::min(first.value_or(session.start), session.start);
    }
    return first;
}

HotActivity ReportHistory::hotActivity(std::int64_t from, std::int64_t to, double minimumChip, double busyCPU,
                                       double busyGPU)
{
    HotActivity activity;
    for (const SweepRecord& sweep : sweeps(from, to)) {
        if (sweep.chipTemperature && *sweep.chipTemperature >= minimumChip)
            ++activity.sweeps;
    }
    std::map<QString, HotActivity::App> byApp;
    for (const AppSampleRecord& sample : appSamples(from, to, std::nullopt, minimumChip)) {
        if (sample.usage.cpu < busyCPU && sample.usage.gpu < busyGPU)
            continue;
        HotActivity::App& busy = byApp[sample.usage.app];
        busy.app = sample.usage.app;
        ++busy.samples;
        busy.cpu += sample.usage.cpu;
        busy.gpu += sample.usage.gpu;
    }
    for (auto& [name, busy] : byApp)
        activity.apps.push_back(std::move(busy));
    return activity;
}

} // namespace quillmere
