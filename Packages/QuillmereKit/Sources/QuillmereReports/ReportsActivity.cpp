// The recent-activity series of the dashboard.
#include "QuillmereReports/Reports.h"

#include "QuillmereReports/ReportText.h"

#include <algorithm>
#include <map>
#include <unordered_map>

namespace quillmere {

namespace {

constexpr std::int64_t slotSeconds = 600;
constexpr std::size_t appsPerSlot = 10;
// Idle longer than this and nobody is looking at the front app.
constexpr std::int64_t longestAttendedIdle = 119;

// The slot's start; slots follow the epoch, not the local clock.
std::int64_t slotOf(std::int64_t ts)
{
    const std::int64_t slot = ts / slotSeconds;
    return (ts % slotSeconds < 0 ? slot - 1 : slot) * slotSeconds;
}

double rankOf(const ActivityBucket::App& app)
{
    return app.energy.value_or(app.cpu);
}

} // namespace

NowActivity Reports::nowActivity(std::int64_t from, std::int64_t to) const
{
    const std::vector<SweepRecord> sweeps = m_history->sweeps(from, to);
    const std::vector<AppSampleRecord> samples = m_history->appSamples(from, to);

    std::unordered_map<std::int64_t, double> gpuAt;
    for (const AppSampleRecord& sample : samples)
        gpuAt[sample.ts] += sample.usage.gpu;

    NowActivity activity;
    activity.points.reserve(sweeps.size());
    for (const SweepRecord& sweep : sweeps) {
        ActivityPoint point;
        point.ts = sweep.ts;
        point.cpu = roundedHalfEven(sweep.totalCPU, 1);
        const auto gpu = gpuAt.find(sweep.ts);
        point.gpu = gpu == gpuAt.end() ? 0 : roundedHalfEven(gpu->second, 1);
        point.energy = sweep.totalEnergy;
        point.chip = sweep.chipTemperature;
        const MachineState& machine = sweep.machine;
        point.mem = machine.memoryUsed;
        point.memComp = machine.memoryCompressed;
        point.memP = machine.memoryPressure;
        point.swap = machine.swapMB;
        point.appsOpen = machine.appsOpen;
        if (machine.idleSeconds && *machine.idleSeconds <= longestAttendedIdle)
            point.front = machine.frontApp;
        activity.points.push_back(std::move(point));
    }

    // Slot start to app name to the app's running sums; the slots run in time order.
    std::map<std::int64_t, std::unordered_map<QString, ActivityBucket::App>> bySlot;
    for (const AppSampleRecord& sample : samples) {
        ActivityBucket::App& app = bySlot[slotOf(sample.ts)][sample.usage.app];
        app.app = sample.usage.app;
        app.cpu += sample.usage.cpu;
        app.gpu += sample.usage.gpu;
        if (sample.hasEnergy) {
            app.energy = app.energy.value_or(0) + sample.usage.energy;
            app.peak = std::max(app.peak, sample.usage.energy);
        } else {
            app.peak = std::max(app.peak, sample.usage.cpu);
        }
    }
    activity.buckets.reserve(bySlot.size());
    for (auto& [start, byName] : bySlot) {
        std::vector<ActivityBucket::App> apps;
        apps.reserve(byName.size());
        for (auto& [name, app] : byName)
            apps.push_back(std::move(app));
        // Ranked on the sums before rounding; rounding could make unequal apps tie.
        const auto heavier = [](const ActivityBucket::App& a, const ActivityBucket::App& b) {
            const double rankA = rankOf(a), rankB = rankOf(b);
            return rankA != rankB ? rankA > rankB : a.app < b.app;
        };
        const std::size_t kept = std::min(appsPerSlot, apps.size());
        std::partial_sort(apps.begin(), apps.begin() + std::ptrdiff_t(kept), apps.end(), heavier);
        apps.resize(kept);
        for (ActivityBucket::App& app : apps) {
            app.cpu = roundedHalfEven(app.cpu, 1);
            app.gpu = roundedHalfEven(app.gpu, 1);
            app.peak = roundedHalfEven(app.peak, 1);
            if (app.energy)
                app.energy = roundedHalfEven(*app.energy, 1);
        }
        activity.buckets.push_back({start, std::move(apps)});
    }
    return activity;
}

} // namespace quillmere
