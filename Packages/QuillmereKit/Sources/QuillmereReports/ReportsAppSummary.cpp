// The apps that drew most on battery over a window, which the day report,
// the dashboard and the day comparison share.
#include "QuillmereReports/Reports.h"

#include "QuillmereReports/ReportText.h"

#include <algorithm>
#include <map>
#include <unordered_map>
#include <vector>

namespace quillmere {

namespace {

// One app's samples of the window, folded as they come, each sum taken in
// the samples' order.
struct AppDraw {
    QString app;
    double weight = 0; // the energy figure where a sample has one, else its CPU
    double cpu = 0;
    double peak = 0;
    double energy = 0;
    bool measuredEnergy = false;
    std::int64_t samples = 0;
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

    // A day holds tens of thousands of samples of a few dozen apps: they are
    // folded one at a time, and an app is found by its name's text, which the
    // store shares among all samples of one app, before its name is compared.
    std::vector<AppDraw> draws;
    std::map<QString, std::size_t> byName;
    std::unordered_map<const QChar*, std::pair<QString, std::size_t>> bySharedText;
    std::vector<std::int64_t> sampleTimes;
    m_history->eachAppSample(from, to, [&](const AppSampleRecord& sample) {
        if (sample.mode != PowerMode::onBattery)
            return;
        const QString& name = sample.usage.app;
        std::size_t index = 0;
        if (const auto shared = bySharedText.find(name.constData()); shared != bySharedText.end()) {
            index = shared->second.second;
        } else {
            index = byName.try_emplace(name, draws.size()).first->second;
            if (index == draws.size())
                draws.push_back({name});
            // The kept copy holds the text, so its address names no other.
            if (!name.isEmpty())
                bySharedText.try_emplace(name.constData(), name, index);
        }
        AppDraw& draw = draws[index];
        draw.weight += sample.hasEnergy ? sample.usage.energy : sample.usage.cpu;
        draw.cpu += sample.usage.cpu;
        draw.peak = std::max(draw.peak, sample.usage.cpu);
        if (sample.hasEnergy) {
            draw.energy += sample.usage.energy;
            draw.measuredEnergy = true;
        }
        ++draw.samples;
        if (sampleTimes.empty() || sampleTimes.back() != sample.ts)
            sampleTimes.push_back(sample.ts);
    });
    // The samples come in time order, so the times are already distinct.
    if (!std::is_sorted(sampleTimes.begin(), sampleTimes.end())) {
        std::sort(sampleTimes.begin(), sampleTimes.end());
        sampleTimes.erase(std::unique(sampleTimes.begin(), sampleTimes.end()), sampleTimes.end());
    }
    // Every sample is stored with its sweep, so on-battery samples without an
    // on-battery sweep mean sweeps that were cleaned away or stored apart: the
    // sweeps the samples themselves were taken in stand in for them.
    const double cpuDivisor = double(sweepCount > 0 ? sweepCount : std::int64_t(sampleTimes.size()));

    std::vector<AppDraw> ranked;
    ranked.reserve(draws.size());
    for (const auto& [name, index] : byName)
        ranked.push_back(std::move(draws[index]));
    // In name order, so a stable sort keeps equal weights by name.
    std::stable_sort(ranked.begin(), ranked.end(),
                     [](const AppDraw& a, const AppDraw& b) { return a.weight > b.weight; });
    ranked.resize(std::min(limit, ranked.size()));

    std::vector<DailyReport::AppSummary> summary;
    summary.reserve(ranked.size());
    for (const AppDraw& draw : ranked) {
        DailyReport::AppSummary app;
        app.app = draw.app;
        app.averageCpu = roundedHalfEven(draw.cpu / cpuDivisor, 1);
        app.peakCpu = roundedHalfEven(draw.peak, 1);
        if (draw.measuredEnergy && energySweeps > 0)
            app.averagePower = roundedHalfEven(draw.energy / double(energySweeps), 1);
        if (draw.measuredEnergy && totalEnergy > 0)
            app.energyShare = roundedHalfEven(draw.energy * 100 / totalEnergy, 1);
        app.samples = draw.samples;
        app.sweeps = sweepCount;
        summary.push_back(std::move(app));
    }
    return summary;
}

} // namespace quillmere
