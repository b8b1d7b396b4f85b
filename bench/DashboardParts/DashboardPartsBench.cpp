// Where one full build of the dashboard's document spends its time: each part
// of the document as the dashboard makes it, without the cache, timed in CPU
// seconds over a few rounds, then the whole document with a new cache, as a
// new page builder makes it. The history is written into the given store file
// when the file does not exist yet, and read from it otherwise, so a profiler
// run can leave the writing out.
//
//   dashboard-parts-bench [days] [store file] [rounds]     (365, a temporary file, 3)

#include "HistoryGenerator/BenchClock.h"
#include "HistoryGenerator/BenchHistory.h"
#include "HistoryGenerator/HistoryGenerator.h"

#include "QuillmereReports/Reports.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <iostream>
#include <map>
#include <string>
#include <vector>

using namespace quillmere;
using bench::cpuSeconds;
using bench::historyEnd;
using bench::milliseconds;

namespace {

// Each part's CPU seconds of every round, in the order first timed.
class PartTimes {
public:
    template <typename Part>
    void time(const std::string& name, Part&& part)
    {
        const double before = cpuSeconds();
        part();
        const double spent = cpuSeconds() - before;
        if (!m_times.contains(name))
            m_order.push_back(name);
        m_times[name].push_back(spent);
    }

    void print() const
    {
        for (const std::string& name : m_order) {
            std::vector<double> values = m_times.at(name);
            std::sort(values.begin(), values.end());
            std::cout << "  " << name << ": median " << milliseconds(values[values.size() / 2]) << ", min "
                      << milliseconds(values.front()) << "\n";
        }
    }

private:
    std::vector<std::string> m_order;
    std::map<std::string, std::vector<double>> m_times;
};

void measureParts(const std::shared_ptr<BatteryStore>& store, const QTimeZone& zone, PartTimes& times)
{
    const std::int64_t now = historyEnd;
    std::optional<Reports> loaded;
    times.time("loading", [&] { loaded.emplace(store, zone, true); });
    const Reports& reports = *loaded;
    const QString today = reports.time().day(now);
    std::vector<QString> days;
    times.time("recorded days", [&] { days = reports.recordedDays(today); });
    std::vector<DaySummary> summaries;
    times.time("day reports", [&] {
        reports.eachDailyReport(days, [&summaries](DailyReport report) { summaries.push_back(report.summary); });
    });
    times.time("period reports", [&] { reports.periodReports(summaries); });
    std::vector<DailyReport::AppSummary> apps;
    times.time("today's apps", [&] { apps = reports.appSummary(reports.time().bounds(today).start, now + 1, 8); });
    times.time("day comparison", [&] { reports.dayCompare(now, &apps); });
    QStringList names;
    for (const auto& app : reports.liveApps(8))
        names.append(app.app);
    for (const auto& app : apps)
        names.append(app.app);
    times.time("app details", [&] { reports.appDetails(names, today); });
    times.time("activity", [&] { reports.nowActivity(now - 86400, now + 1); });
    times.time("away and wakes", [&] {
        reports.awayPeriods(now - 86400, now + 1);
        reports.wakeMarks(now - 86400, now + 1);
    });
    times.time("wear", [&] { reports.wearInsights(now); });
    times.time("health changes", [&] { reports.healthChanges(1000); });
    times.time("sleep", [&] { reports.sleepOverview(now); });
    times.time("night", [&] { reports.lastNight(now); });
    times.time("whole document, new cache", [&] {
        DashboardCache cache;
        const DashboardMoment moment {now, 64, PowerMode::onBattery, 213, 14200, 1000, historyEnd - 3 * 365 * 86400};
        reports.dashboard(moment, nlohmann::ordered_json(bench::onBattery(now, zone)), cache);
    });
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    const int days = arguments.size() > 1 ? arguments[1].toInt() : 365;
    const int rounds = arguments.size() > 3 ? arguments[3].toInt() : 3;
    if (days <= 0 || rounds <= 0) {
        std::cerr << "usage: dashboard-parts-bench [days] [store file] [rounds]\n";
        return 2;
    }
    QTemporaryDir folder;
    const QString path = arguments.size() > 2 ? arguments[2] : folder.filePath(QStringLiteral("Quillmere.sqlite"));
    const bool written = QFileInfo::exists(path);
    const auto store = BatteryStore::open(path);
    if (!written)
        bench::HistoryGenerator(*store, 1).write(days, historyEnd);
    std::cout << (written ? "history read from " : "history written to ") << path.toStdString() << "\n";

    const QTimeZone zone("Europe/Berlin");
    PartTimes times;
    for (int round = 0; round < rounds; ++round)
        measureParts(store, zone, times);
    times.print();
    return 0;
}
