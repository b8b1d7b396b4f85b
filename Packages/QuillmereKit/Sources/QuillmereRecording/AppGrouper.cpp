#include "QuillmereRecording/AppGrouper.h"

#include "QuillmereHardware/DecimalRounding.h"

#include <QHash>

#include <algorithm>
#include <numeric>

namespace quillmere {

const AppGrouper::Named& AppGrouper::named(const ProcessSample& sample, std::unordered_map<std::int32_t, Named>& seen)
{
    // A pid listed twice in one sample was settled by its first listing.
    if (const auto again = seen.find(sample.pid); again != seen.end() && again->second.path == sample.path)
        return again->second;
    auto kept = m_processes.extract(sample.pid);
    if (kept.empty() || kept.mapped().path != sample.path) {
        ++m_namings;
        return seen.insert_or_assign(sample.pid, Named {sample.path, AppGrouping::naming(sample.path)}).first->second;
    }
    return seen.insert(std::move(kept)).position->second;
}

AppGrouping::Grouped AppGrouper::group(const std::vector<ProcessSample>& samples)
{
    struct Sum {
        QString app;
        QString icon; // of the app's first process
        double cpu = 0;
        double energy = 0;
        double gpu = 0;
    };
    std::unordered_map<std::int32_t, Named> seen;
    seen.reserve(samples.size());
    std::vector<Sum> sums;
    QHash<QString, std::size_t> appIndex;
    for (const ProcessSample& sample : samples) {
        const Named& process = named(sample, seen);
        const AppGrouping::Naming& naming = process.naming;
        auto slot = appIndex.constFind(naming.app);
        if (slot == appIndex.cend()) {
            slot = appIndex.insert(naming.app, sums.size());
            sums.push_back({naming.app, naming.icon});
        }
        Sum& sum = sums[*slot];
        sum.cpu += sample.cpuPercent;
        sum.energy += sample.energyImpact;
        // Where no GPU time is kept, it adds nothing.
        sum.gpu += sample.gpuPercent.value_or(0);
    }
    // Processes not in this sample have ended; a pid that comes back is named anew.
    m_processes = std::move(seen);

    std::vector<std::size_t> byName(sums.size());
    std::iota(byName.begin(), byName.end(), std::size_t {0});
    std::sort(byName.begin(), byName.end(), [&](std::size_t a, std::size_t b) { return sums[a].app < sums[b].app; });
    AppGrouping::Grouped result;
    result.apps.reserve(sums.size());
    for (const std::size_t index : byName) {
        Sum& sum = sums[index];
        result.apps.push_back({sum.app, roundedTo(sum.cpu, 10), roundedTo(sum.energy, 10), roundedTo(sum.gpu, 10)});
        result.iconPaths.emplace_hint(result.iconPaths.end(), sum.app, std::move(sum.icon));
    }
    // In name order so far: a stable sort keeps it among equals.
    std::stable_sort(result.apps.begin(), result.apps.end(),
                     [](const AppUsage& a, const AppUsage& b) { return a.energy > b.energy; });
    return result;
}

} // namespace quillmere
