// Measures building the dashboard's whole document from synthetic histories
// of one and three years: once from scratch, and then as the open dashboard
// rebuilds it after every recording step, with the past days' reports kept
// between builds. Each build includes making the reports from the store and
// encoding the document and every day's report.
//
//   dashboard-bench [days ...]     (365 1095)

#include "HistoryGenerator/BenchClock.h"
#include "HistoryGenerator/BenchHistory.h"
#include "HistoryGenerator/BenchSizes.h"
#include "HistoryGenerator/HistoryGenerator.h"

#include "QuillmereReports/Reports.h"

#include <QTemporaryDir>

#include <malloc.h>

#include <algorithm>
#include <iostream>
#include <vector>

using namespace quillmere;
using bench::cpuSeconds;
using bench::historyEnd;
using bench::milliseconds;

namespace {

constexpr int freshBuilds = 3;
constexpr int steps = 10;

// The bytes the process has taken from the heap and not given back.
std::size_t heapInUse()
{
    return mallinfo2().uordblks;
}

std::string mebibytes(std::size_t bytes)
{
    return std::to_string(bytes / (1024 * 1024)) + "." + std::to_string(bytes % (1024 * 1024) * 10 / (1024 * 1024))
        + " MiB";
}

// The document and every day's report as the page builder encodes them, a
// day the cache kept as its kept text; the size in bytes.
std::size_t encoded(const Reports::Dashboard& dashboard)
{
    std::size_t bytes = Reports::dashboardEncoder().encode(dashboard.data).size();
    for (const auto& [day, built] : dashboard.days)
        bytes += built.kept.isNull() ? Reports::dashboardEncoder().encode(*built.report).size()
                                     : std::size_t(built.kept.size());
    return bytes;
}

Reports::Dashboard build(const std::shared_ptr<BatteryStore>& store, const QTimeZone& zone, std::int64_t now,
                         DashboardCache* cache)
{
    const Reports reports(store, zone, true);
    const DashboardMoment moment {now, 64, PowerMode::onBattery, 213, 14200, 1000, historyEnd - 3 * 365 * 86400};
    const nlohmann::ordered_json current = bench::onBattery(now, zone);
    return cache ? reports.dashboard(moment, current, *cache) : reports.dashboard(moment, current);
}

std::string summary(std::vector<double> cpu)
{
    std::sort(cpu.begin(), cpu.end());
    return "CPU median " + milliseconds(cpu[cpu.size() / 2]) + ", min " + milliseconds(cpu.front()) + ", max "
        + milliseconds(cpu.back());
}

// Where a build's time goes, each part built without the cache: the reports
// over the last day, week and month, whose windows end at now (the cache
// keeps only the wear summary's hot samples of them), and the health changes.
void measureParts(const std::shared_ptr<BatteryStore>& store, const QTimeZone& zone, std::int64_t now)
{
    double before = cpuSeconds();
    const auto lap = [&before](const char* name) {
        const double after = cpuSeconds();
        std::cout << " " << name << " " << milliseconds(after - before) << ";";
        before = after;
    };
    std::cout << "  parts:";
    const Reports reports(store, zone, true);
    lap("loading");
    reports.recordedDays(reports.time().day(now));
    lap("recorded days");
    reports.wearInsights(now);
    lap("wear");
    reports.healthChanges(1000);
    lap("health changes");
    reports.sleepOverview(now);
    lap("sleep");
    reports.lastNight(now);
    lap("night");
    reports.dayCompare(now);
    lap("comparison");
    reports.nowActivity(now - 86400, now + 1);
    lap("activity");
    QStringList names;
    for (const auto& app : reports.liveApps(8))
        names.append(app.app);
    for (const auto& app : reports.appSummary(reports.time().bounds(reports.time().day(now)).start, now + 1, 8))
        names.append(app.app);
    lap("apps");
    reports.appDetails(names, reports.time().day(now));
    lap("app details");
    std::cout << "\n";
}

void measure(int days)
{
    QTemporaryDir folder;
    const auto store = BatteryStore::open(folder.filePath(QStringLiteral("Quillmere.sqlite")));
    const bench::HistorySummary history = bench::HistoryGenerator(*store, 1).write(days, historyEnd);
    std::cout << days << " days: " << history.sessions << " sessions, " << history.powerEvents << " power events, "
              << history.readings << " readings, " << history.appSamples << " app samples\n";
    const QTimeZone zone("Europe/Berlin");

    std::vector<double> fresh;
    std::size_t bytes = 0;
    for (int i = 0; i < freshBuilds; ++i) {
        const double before = cpuSeconds();
        bytes = encoded(build(store, zone, historyEnd, nullptr));
        fresh.push_back(cpuSeconds() - before);
    }
    std::cout << "  from scratch, " << freshBuilds << " builds: " << summary(fresh) << " (" << bytes / 1024
              << " KiB encoded)\n";

    measureParts(store, zone, historyEnd);

    // What the cache holds between builds: the heap it keeps once the
    // build's own document and reports are gone.
    const std::size_t heapBefore = heapInUse();
    DashboardCache cache;
    double before = cpuSeconds();
    encoded(build(store, zone, historyEnd, &cache));
    std::cout << "  first build with the cache: " << milliseconds(cpuSeconds() - before) << "; the cache holds "
              << mebibytes(heapInUse() - std::min(heapInUse(), heapBefore)) << "\n";

    std::vector<double> stepped;
    std::optional<SessionRecord> session;
    std::size_t rebuiltDays = 0;
    std::int64_t now = historyEnd;
    for (int i = 0; i < steps; ++i) {
        now += 60;
        bench::recordStep(*store, now, session);
        before = cpuSeconds();
        encoded(build(store, zone, now, &cache));
        stepped.push_back(cpuSeconds() - before);
        rebuiltDays = std::max(rebuiltDays, cache.lastBuilt());
    }
    std::cout << "  after each of " << steps << " recording steps: " << summary(stepped) << ", at most "
              << rebuiltDays << " day reports rebuilt; the cache holds "
              << mebibytes(heapInUse() - std::min(heapInUse(), heapBefore)) << "\n";

    const bool same = Reports::dashboardEncoder().encode(build(store, zone, now, &cache).data)
        == Reports::dashboardEncoder().encode(build(store, zone, now, nullptr).data);
    std::cout << "  cached and fresh documents " << (same ? "agree" : "DIFFER") << "\n";
}

} // namespace

int main(int argc, char** argv)
{
    return bench::measureSizes(argc, argv, "dashboard-bench", measure);
}
