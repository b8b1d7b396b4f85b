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
    // A day of samples, a few dozen apps: added up by the apps' numbers.
    AppNames names;
    std::vector<AppSampleFigures> samples;
    m_history->eachAppSampleFigures(from, to, false, names, [&samples](std::span<const AppSampleFigures> batch) {
        samples.insert(samples.end(), batch.begin(), batch.end());
    });

    std::unordered_map<std::int64_t, double> gpuAt;
    for (const AppSampleFigures& sample : samples)
        gpuAt[sample.ts] += sample.gpu;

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

    // Slot start to the apps' running sums by number, none for an app
    // without samples in the slot; the slots run in time order.
    std::map<std::int64_t, std::vector<std::optional<ActivityBucket::App>>> bySlot;
    for (const AppSampleFigures& sample : samples) {
        std::vector<std::optional<ActivityBucket::App>>& slot = bySlot[slotOf(sample.ts)];
        if (sample.app >= slot.size())
            slot.resize(names.size());
        if (!slot[sample.app]) {
            slot[sample.app].emplace();
            slot[sample.app]->app = names.name(sample.app);
        }
        ActivityBucket::App& app = *slot[sample.app];
        app.cpu += sample.cpu;
        app.gpu += sample.gpu;
        if (sample.hasEnergy) {
            app.energy = app.energy.value_or(0) + sample.energy;
            app.peak = std::max(app.peak, sample.energy);
        } else {
            app.peak = std::max(app.peak, sample.cpu);
        }
    }
    activity.buckets.reserve(bySlot.size());
    for (auto& [start, byNumber] : bySlot) {
        std::vector<ActivityBucket::App> apps;
        apps.reserve(byNumber.size());
        for (std::optional<ActivityBucket::App>& app : byNumber) {
            if (app)
                apps.push_back(std::move(*app));
        }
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
