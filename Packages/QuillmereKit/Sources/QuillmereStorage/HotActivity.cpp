#include "QuillmereStorage/HotActivity.h"

#include <algorithm>
#include <map>

namespace quillmere {

void HotSamples::dropBefore(std::int64_t from)
{
    sweeps.erase(sweeps.begin(), std::lower_bound(sweeps.begin(), sweeps.end(), from));
    samples.erase(samples.begin(), std::partition_point(samples.begin(), samples.end(),
                                                        [from](const Sample& sample) { return sample.ts < from; }));
}

void HotSamples::dropFrom(std::int64_t to)
{
    sweeps.erase(std::lower_bound(sweeps.begin(), sweeps.end(), to), sweeps.end());
    samples.erase(std::partition_point(samples.begin(), samples.end(),
                                       [to](const Sample& sample) { return sample.ts < to; }),
                  samples.end());
}

void HotSamples::append(const HotSamples& later)
{
    sweeps.insert(sweeps.end(), later.sweeps.begin(), later.sweeps.end());
    std::vector<std::size_t> index;
    index.reserve(later.apps.size());
    for (const QString& app : later.apps) {
        const auto found = std::find(apps.begin(), apps.end(), app);
        index.push_back(std::size_t(found - apps.begin()));
        if (found == apps.end())
            apps.push_back(app);
    }
    for (Sample sample : later.samples) {
        sample.app = index[sample.app];
        samples.push_back(sample);
    }
}

HotActivity HotActivity::of(const HotSamples& hot)
{
    HotActivity activity;
    activity.sweeps = std::int64_t(hot.sweeps.size());
    // Added up here rather than with SQL's SUM: how SQLite adds up
    // floating-point figures, and in which order within a group, is its own
    // and has changed between its versions. By name, so names that appear
    // twice in the table add up as one app.
    std::map<QString, App> byApp;
    std::vector<App*> byIndex;
    byIndex.reserve(hot.apps.size());
    for (const QString& app : hot.apps) {
        App& busy = byApp[app];
        busy.app = app;
        byIndex.push_back(&busy);
    }
    for (const HotSamples::Sample& sample : hot.samples) {
        App& busy = *byIndex[sample.app];
        ++busy.samples;
        busy.cpu += sample.cpu;
        busy.gpu += sample.gpu;
    }
    for (auto& [name, busy] : byApp) {
        if (busy.samples > 0)
            activity.apps.push_back(std::move(busy));
    }
    return activity;
}

} // namespace quillmere
