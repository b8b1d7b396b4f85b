// Apps over the last seven days: a row a day for the apps the dashboard
// shows, and the cost of the apps behind login items and background agents.
#include "QuillmereReports/Reports.h"

#include "QuillmereReports/ReportText.h"

#include <algorithm>
#include <iterator>
#include <unordered_map>
#include <unordered_set>

namespace quillmere {

namespace {

// A user who has not touched the Mac for two minutes is no longer using the app in front.
constexpr std::int64_t mostIdleSeconds = 119;

// Copies the names with repeats removed, each name kept at its first place, so a name given twice
// is looked up and reported once.
QStringList eachOnce(const QStringList& names)
{
    QStringList unique = names;
    unique.removeDuplicates();
    return unique;
}

// Gives no guard against a zero whole: every caller first checks that the whole is above zero.
double percent(double part, double whole)
{
    return part * 100 / whole;
}

} // namespace

// Without a cache, each of the six past days is read again from the history.
std::map<QString, AppDetail> Reports::appDetails(const QStringList& apps, const QString& today) const
{
    return appDetails(apps, today, nullptr);
}

AppDayUsage Reports::appDayUsage(const QString& day) const
{
    // Counts every sweep of the day and, separately, those with an energy figure, because the
    // day's energy share is divided by the latter only.
    const LocalTime::Bounds bounds = m_time.bounds(day);
    AppDayUsage usage;
    for (const SweepEnergy& sweep : m_history->sweepEnergies(bounds.start, bounds.end)) {
        ++usage.sweeps;
        if (sweep.totalEnergy)
            ++usage.sweepsWithEnergy;
    }
    // A day holds tens of thousands of samples of a few dozen apps: they are
    // added up by the apps' numbers, and named once at the end.
    AppNames names;
    // Indexed by app number and grown to the highest number seen; numbers that never had a sample
    // keep zero samples and are skipped when named below.
    std::vector<AppDayUsage::Seen> seen;
    m_history->eachAppSampleFigures(bounds.start, bounds.end, false, names,
                                    [&seen](std::span<const AppSampleFigures> samples) {
                                        for (const AppSampleFigures& sample : samples) {
                                            if (sample.app >= seen.size())
                                                seen.resize(sample.app + 1);
                                            AppDayUsage::Seen& app = seen[sample.app];
                                            ++app.samples;
                                            app.cpu += sample.cpu;
                                            if (sample.hasEnergy)
                                                app.energy += sample.energy;
                                        }
                                    });
    for (std::uint32_t app = 0; app < seen.size(); ++app) {
        if (seen[app].samples > 0)
            usage.apps.emplace(names.name(app), seen[app]);
    }
    return usage;
}

std::map<QString, AppDetail> Reports::appDetails(const QStringList& apps, const QString& today,
                                                 DashboardCache* cache) const
{
    // Every distinct name gets an entry before any day is read, so an app with no samples still
    // gets its seven rows.
    std::map<QString, AppDetail> details;
    if (apps.isEmpty())
        return details;
    const QStringList names = eachOnce(apps);
    for (const QString& name : names)
        details[name];

    // Offsets 6 down to 1 put the past days oldest first; today is appended last, so usages and
    // pastDays share indexes 0 to 6.
    std::vector<QString> pastDays;
    for (int offset = 6; offset >= 1; --offset)
        pastDays.push_back(m_time.day(today, -offset));
    std::vector<AppDayUsage> usages;
    if (cache)
        usages = cache->appDays(*this, pastDays);
    else
        std::transform(pastDays.begin(), pastDays.end(), std::back_inserter(usages),
                       [this](const QString& day) { return appDayUsage(day); });
    // Today is always read from the history, never from the cache.
    usages.push_back(appDayUsage(today));
    pastDays.push_back(today);

    for (std::size_t index = 0; index < pastDays.size(); ++index) {
        const AppDayUsage& usage = usages[index];
        for (const QString& name : names) {
            const auto found = usage.apps.find(name);
            const AppDayUsage::Seen app = found == usage.apps.end() ? AppDayUsage::Seen {} : found->second;
            AppDetail::Day row;
            row.date = pastDays[index];
            row.sweeps = usage.sweeps;
            // Energy is shared out over the sweeps that measured it, CPU and
            // presence over all of them: a sweep without the app counts as 0.
            if (usage.sweepsWithEnergy > 0)
                row.impact = roundedHalfEven(app.energy / double(usage.sweepsWithEnergy), 1);
            // For example, 45 samples in 60 sweeps give active 75 (percent, whole number); cpu and
            // active stay unset when the app had no sample that day.
            if (usage.sweeps > 0 && app.samples > 0) {
                row.cpu = roundedHalfEven(app.cpu / double(usage.sweeps), 1);
                row.active = std::int64_t(roundedHalfEven(percent(double(app.samples), double(usage.sweeps)), 0));
            }
            details[name].days.push_back(std::move(row));
        }
    }
    return details;
}

std::vector<BackgroundUsage> Reports::backgroundUsage(const QStringList& apps, std::int64_t now) const
{
    std::vector<BackgroundUsage> rows;
    if (apps.isEmpty())
        return rows;
    // The window runs from seven days before now through now itself, since the upper bound is
    // exclusive.
    const std::int64_t windowStart = now - backgroundDays * 86400;
    const std::int64_t windowEnd = now + 1;
    // The set only speeds up lookups; the rows still follow apps, so a name given twice yields two
    // identical rows.
    const std::unordered_set<QString> listed(apps.begin(), apps.end());

    struct Usage {
        std::int64_t samples = 0;
        double energy = 0;
        std::int64_t front = 0;
        std::int64_t behind = 0;
        std::vector<std::pair<std::int64_t, std::int64_t>> blocked;
    };
    std::unordered_map<QString, Usage> usage;

    const std::vector<SweepRecord> sweeps = m_history->sweeps(windowStart, windowEnd);
    double totalEnergy = 0;
    // The app in front at each sweep, or an empty name while nobody was using it.
    std::unordered_map<std::int64_t, QString> frontAt;
    // The first sweep that recorded a front app; without one, frontMinutes is left unset for every
    // row.
    std::optional<std::int64_t> watchedSince;
    for (const SweepRecord& sweep : sweeps) {
        totalEnergy += sweep.totalEnergy.value_or(0);
        const std::optional<QString>& front = sweep.machine.frontApp;
        if (!front)
            continue;
        if (!watchedSince)
            watchedSince = sweep.ts;
        const std::optional<std::int64_t>& idle = sweep.machine.idleSeconds;
        const bool active = idle && *idle <= mostIdleSeconds;
        // Idle sweeps are stored with an empty name, so an app sampled then still counts as
        // running behind.
        frontAt[sweep.ts] = active ? *front : QString();
        if (active && listed.contains(*front))
            ++usage[*front].front;
    }

    // A sample counts as behind only when its sweep recorded a front app and that app is another
    // one.
    for (const AppSampleRecord& sample : m_history->appSamples(windowStart, windowEnd, eachOnce(apps), std::nullopt)) {
        Usage& app = usage[sample.usage.app];
        ++app.samples;
        if (sample.hasEnergy)
            app.energy += sample.usage.energy;
        const auto front = frontAt.find(sample.ts);
        if (front != frontAt.end() && front->second != sample.usage.app)
            ++app.behind;
    }

    for (const SleepBlockerRecord& blocker : m_history->sleepBlockers(windowStart, windowEnd)) {
        const std::pair clipped(std::max(blocker.start, windowStart), std::min(blocker.end, now));
        // A blocker that starts at now, or was stored the wrong way round, kept nothing awake.
        if (clipped.first >= clipped.second)
            continue;
        if (listed.contains(blocker.holder))
            usage[blocker.holder].blocked.push_back(clipped);
        // An app that holds a blocker on its own behalf gets the range once, not twice.
        if (blocker.onBehalfOf && *blocker.onBehalfOf != blocker.holder && listed.contains(*blocker.onBehalfOf))
            usage[*blocker.onBehalfOf].blocked.push_back(clipped);
    }

    rows.reserve(std::size_t(apps.size()));
    for (const QString& name : apps) {
        const Usage& app = usage[name];
        BackgroundUsage row;
        row.app = name;
        if (totalEnergy > 0)
            row.energyShare = roundedHalfEven(percent(app.energy, totalEnergy), 1);
        if (!sweeps.empty())
            row.busyShare = roundedHalfEven(percent(double(app.samples), double(sweeps.size())), 1);
        // The union keeps overlapping blockers from counting twice: 0 to 600 and 300 to 900 give
        // 900 seconds, 15 minutes, rounded down.
        row.awakeMinutes = unionLength(app.blocked) / 60;
        if (watchedSince)
            row.frontMinutes = app.front;
        row.behindMinutes = app.behind;
        row.watchedSince = watchedSince;
        rows.push_back(std::move(row));
    }
    return rows;
}

} // namespace quillmere
