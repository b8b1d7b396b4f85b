// Measures what the dashboard asks of the day reports against a year of
// history: the recorded days, one daily report for each, their weeks and
// months, the day comparison and the last day's activity, all from one
// reports value over a synthetic store file.
//
//   day-reports-bench [days] [rounds] [seed]     (365, 3, 1)

#include "HistoryGenerator/BenchHistory.h"
#include "HistoryGenerator/HistoryGenerator.h"

#include "QuillmereReports/Reports.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <iostream>

using namespace quillmere;
using bench::historyEnd;

namespace {

std::string milliseconds(qint64 nanoseconds)
{
    // Turns nanoseconds into milliseconds with one decimal: 12,345,678 ns gives "12.3 ms".
    return QString::number(double(nanoseconds) / 1e6, 'f', 1).toStdString() + " ms";
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    // A non-numeric day or round count reads as 0 and leads to the usage message and exit code 2.
    // A non-numeric seed reads as 0 without a check.
    const int days = arguments.size() > 1 ? arguments[1].toInt() : 365;
    const int rounds = arguments.size() > 2 ? arguments[2].toInt() : 3;
    const std::uint64_t seed = arguments.size() > 3 ? arguments[3].toULongLong() : 1;
    if (days <= 0 || rounds <= 0) {
        std::cerr << "usage: day-reports-bench [days] [rounds] [seed]\n";
        return 2;
    }

    QTemporaryDir folder;
    const auto store = BatteryStore::open(folder.filePath(QStringLiteral("Quillmere.sqlite")));
    // Writes a new history into a temporary store on each run. The seed decides the generated
    // values.
    const bench::HistorySummary history = bench::HistoryGenerator(*store, seed).write(days, historyEnd);
    std::cout << days << " days: " << history.readings << " readings, " << history.sessions << " sessions, "
              << history.sweeps << " sweeps, " << history.appSamples << " app samples\n";

    const QTimeZone zone("Europe/Berlin");
    // Each round builds a new Reports value, so loading is timed every round. The timer runs on
    // through the round, and each phase is the difference between two readings.
    for (int round = 1; round <= rounds; ++round) {
        QElapsedTimer timer;
        timer.start();
        const Reports reports(store, zone, true);
        const qint64 loaded = timer.nsecsElapsed();
        const QString today = reports.time().day(historyEnd);
        const std::vector<QString> recorded = reports.recordedDays(today);
        const qint64 listed = timer.nsecsElapsed();
        std::vector<DaySummary> summaries;
        std::size_t bytes = 0;
        for (const QString& day : recorded) {
            const DailyReport report = reports.dailyReport(day);
            // Each report is also encoded for the dashboard to count bytes, so the encoding time
            // is part of the daily reports figure.
            bytes += Reports::dashboardEncoder().encode(report).size();
            summaries.push_back(report.summary);
        }
        const qint64 reported = timer.nsecsElapsed();
        // The period reports are computed from the summaries in the order the recorded days were
        // listed.
        const PeriodReports periods = Reports::periodReports(summaries);
        const std::optional<DayCompare> compare = reports.dayCompare(historyEnd);
        const NowActivity activity = reports.nowActivity(historyEnd - 86400, historyEnd + 1);
        const qint64 done = timer.nsecsElapsed();
        std::cout << "round " << round << ": load " << milliseconds(loaded) << ", " << recorded.size()
                  << " recorded days " << milliseconds(listed - loaded) << ", daily reports "
                  << milliseconds(reported - listed) << " (" << bytes / 1024 << " KiB encoded), periods ("
                  << periods.weeks.size() << " weeks), comparison" << (compare ? "" : " (none)")
                  << " and activity (" << activity.points.size() << " points) " << milliseconds(done - reported)
                  << "; total " << milliseconds(done) << "\n";
    }
    return 0;
}
