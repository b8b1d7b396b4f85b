// The apps that drew most on battery over a window, which the day report,
// the dashboard and the day comparison share.
#include "QuillmereReports/Reports.h"

#include "QuillmereReports/ReportText.h"

#include <algorithm>
#include <set>

namespace quillmere {

namespace {

struct AppDraw {
    QString app;
    std::vector<const AppSampleRecord*> samples;
    double weight = 0; // the energy figure where a sample has one, else its CPU
};

} // namespace

std::vector<DailyReport::AppSummary> Reports::appSummary(std::int64_t from, std::int64_t to, std::size_t limit) const
{
    std::int64_t sweepCount = 0;
    std::int64_t energySweeps = 0;
    double totalEnergy = 0;
    for (const SweepRecord& sweep : m_history->sweeps(from, to)) {
        if (sweep.mode != PowerMode::onBattery)
            continue;
        ++sweepCount;
        if (sweep.totalEnergy) {
            ++energySweeps;
            totalEnergy += *sweep.totalEnergy;
        }
    }

    const std::vector<AppSampleRecord> samples = m_history->appSamples(from, to);
    std::map<QString, AppDraw> byApp;
    std::set<std::int64_t> sampleTimes;
    for (const AppSampleRecord& sample : samples) {
        if (sample.mode != PowerMode::onBattery)
            continue;
        AppDraw& draw = byApp[sample.usage.app];
        draw.app = sample.usage.app;
        draw.samples.push_back(&sample);
        draw.weight += sample.hasEnergy ? sample.usage.energy : sample.usage.cpu;
        sampleTimes.insert(sample.ts);
    }
    // Every sample is stored with its sweep, so on-battery samples without an
    // on-battery sweep mean sweeps that were cleaned away or stored apart: the
    // sweeps the samples themselves were taken in stand in for them.
    const double cpuDivisor = double(sweepCount > 0 ? sweepCount : std::int64_t(sampleTimes.size()));

    std::vector<AppDraw> ranked;
    ranked.reserve(byApp.size());
    for (auto& [name, draw] : byApp)
        ranked.push_back(std::move(draw));
    // The map ran in name order, so a stable sort keeps equal weights by name.
    std::stable_sort(ranked.begin(), ranked.end(),
                     [](const AppDraw& a, const AppDraw& b) { return a.weight > b.weight; });
    ranked.resize(std::min(limit, ranked.size()));

    std::vector<DailyReport::AppSummary> summary;
    summary.reserve(ranked.size());
    for (const AppDraw& draw : ranked) {
        double cpu = 0;
        double peak = 0;
        double energy = 0;
        bool measuredEnergy = false;
        for (const AppSampleRecord* sample : draw.samples) {
            cpu += sample->usage.cpu;
            peak = std::max(peak, sample->usage.cpu);
            if (sample->hasEnergy) {
                energy += sample->usage.energy;
                measuredEnergy = true;
            }
        }
        DailyReport::AppSummary app;
        app.app = draw.app;
        app.averageCpu = roundedHalfEven(cpu / cpuDivisor, 1);
        app.peakCpu = roundedHalfEven(peak, 1);
        if (measuredEnergy && energySweeps > 0)
            app.averagePower = roundedHalfEven(energy / double(energySweeps), 1);
        if (measuredEnergy && totalEnergy > 0)
            app.energyShare = roundedHalfEven(energy * 100 / totalEnergy, 1);
        app.samples = std::int64_t(draw.samples.size());
        app.sweeps = sweepCount;
        summary.push_back(std::move(app));
    }
    return summary;
}

} // namespace quillmere
