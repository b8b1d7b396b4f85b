#include "QuillmereReports/BatteryDraw.h"

#include "QuillmereReports/ReportText.h"

#include <algorithm>

namespace quillmere {

void BatteryDraw::add(const SweepEnergy& sweep)
{
    if (sweep.mode != PowerMode::onBattery)
        return;
    ++m_sweeps;
    if (sweep.totalEnergy) {
        ++m_energySweeps;
        m_totalEnergy += *sweep.totalEnergy;
    }
}

void BatteryDraw::add(const AppSampleFigures& sample)
{
    if (sample.mode != PowerMode::onBattery)
        return;
    if (sample.app >= m_draws.size())
        m_draws.resize(sample.app + 1);
    Draw& draw = m_draws[sample.app];
    draw.weight += sample.hasEnergy ? sample.energy : sample.cpu;
    draw.cpu += sample.cpu;
    draw.peak = std::max(draw.peak, sample.cpu);
    if (sample.hasEnergy) {
        draw.energy += sample.energy;
        draw.measuredEnergy = true;
    }
    ++draw.samples;
    if (m_sampleTimes.empty() || m_sampleTimes.back() != sample.ts)
        m_sampleTimes.push_back(sample.ts);
}

std::vector<DailyReport::AppSummary> BatteryDraw::summary(const AppNames& names, std::size_t limit) const
{
    // The samples come in time order, so the times are already distinct.
    std::vector<std::int64_t> sampleTimes = m_sampleTimes;
    if (!std::is_sorted(sampleTimes.begin(), sampleTimes.end())) {
        std::sort(sampleTimes.begin(), sampleTimes.end());
        sampleTimes.erase(std::unique(sampleTimes.begin(), sampleTimes.end()), sampleTimes.end());
    }
    // Every sample is stored with its sweep, so on-battery samples without an
    // on-battery sweep mean sweeps that were cleaned away or stored apart: the
    // sweeps the samples themselves were taken in stand in for them.
    const double cpuDivisor = double(m_sweeps > 0 ? m_sweeps : std::int64_t(sampleTimes.size()));

    std::vector<std::uint32_t> ranked;
    for (std::uint32_t app = 0; app < m_draws.size(); ++app) {
        if (m_draws[app].samples > 0)
            ranked.push_back(app);
    }
    // In name order first, so a stable sort keeps equal weights by name.
    std::sort(ranked.begin(), ranked.end(),
              [&names](std::uint32_t a, std::uint32_t b) { return names.name(a) < names.name(b); });
    std::stable_sort(ranked.begin(), ranked.end(),
                     [this](std::uint32_t a, std::uint32_t b) { return m_draws[a].weight > m_draws[b].weight; });
    ranked.resize(std::min(limit, ranked.size()));

    std::vector<DailyReport::AppSummary> summary;
    summary.reserve(ranked.size());
    for (const std::uint32_t app : ranked) {
        const Draw& draw = m_draws[app];
        DailyReport::AppSummary row;
        row.app = names.name(app);
        row.averageCpu = roundedHalfEven(draw.cpu / cpuDivisor, 1);
        row.peakCpu = roundedHalfEven(draw.peak, 1);
        if (draw.measuredEnergy && m_energySweeps > 0)
            row.averagePower = roundedHalfEven(draw.energy / double(m_energySweeps), 1);
        if (draw.measuredEnergy && m_totalEnergy > 0)
            row.energyShare = roundedHalfEven(draw.energy * 100 / m_totalEnergy, 1);
        row.samples = draw.samples;
        row.sweeps = m_sweeps;
        summary.push_back(std::move(row));
    }
    return summary;
}

} // namespace quillmere
