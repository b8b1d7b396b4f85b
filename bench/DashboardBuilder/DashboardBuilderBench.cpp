// Measures the dashboard's page builder as the dashboard uses it: one full
// build by a new builder from synthetic histories of one and three years
// (opening the store, the document, every day's script and the filled page),
// then the builder's rebuild after each new recording step, with the past
// days' reports and scripts kept. Times are wall-clock from the request to
// the outcome on the asking thread (the builder works on its own thread), and
// the CPU time of all threads meanwhile. A full build shares its past days
// among as many threads as the process may run on, up to a few: run it under
// taskset with one, two and more cores to see each.
//
//   dashboard-builder-bench [days ...]     (365 1095)
//
// With QUILLMERE_BENCH_HISTORIES set to a folder, each generated history is
// kept there and copied from there by later runs, which then measure the same
// history without writing it again (a run under a profiler spends most of its
// time otherwise writing the history).

#include "HistoryGenerator/BenchClock.h"
#include "HistoryGenerator/BenchHistory.h"
#include "HistoryGenerator/BenchMemory.h"
#include "HistoryGenerator/BenchSizes.h"
#include "HistoryGenerator/HistoryGenerator.h"

#include "DashboardBuilder.h"
#include "DashboardBuilderThreads.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <iostream>
#include <vector>

using namespace quillmere;
using bench::historyEnd;
using bench::milliseconds;

namespace {

constexpr int freshBuilds = 3;
constexpr int steps = 10;

// A page of the template's size, with both placeholders.
QString benchTemplate()
{
    QString page = QStringLiteral("<!doctype html><html><head><meta charset=\"utf-8\"></head><body>");
    for (int i = 0; i < 400; ++i)
        page += QStringLiteral("<section class=\"card\"><h2>Title</h2><p>Text of the card.</p></section>\n");
    page += QStringLiteral("<script id=\"data\" type=\"application/json\">__DATA_JSON__</script>"
                           "<script id=\"mac\" type=\"application/json\">\"__MAC_NAME__\"</script></body></html>");
    return page;
}

struct Timed {
    DashboardBuilder::Outcome outcome;
    double seconds = 0;    // wall-clock
    double cpuSeconds = 0; // every thread's
};

Timed timedBuild(DashboardBuilder& builder, const CurrentReading& current)
{
    QEventLoop loop;
    Timed timed;
    QElapsedTimer clock;
    clock.start();
    const double cpuBefore = bench::cpuSeconds();
    builder.build(current, [&](DashboardBuilder::Outcome outcome) {
        timed.seconds = double(clock.nsecsElapsed()) / 1e9;
        timed.cpuSeconds = bench::cpuSeconds() - cpuBefore;
        timed.outcome = std::move(outcome);
        loop.quit();
    });
    loop.exec();
    if (!timed.outcome.pages)
        std::cerr << "  build failed: " << timed.outcome.failure.toStdString() << "\n";
    return timed;
}

// A fingerprint of every byte of the pages, to compare the output of two
// versions of the builder over the same history.
std::string fingerprint(const DashboardPages& pages)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(pages.html);
    hash.addData(pages.dataScript);
    for (const auto& [day, script] : pages.days) {
        hash.addData(day.toUtf8());
        hash.addData(script);
    }
    return hash.result().toHex().left(16).toStdString();
}

std::string summary(std::vector<Timed> builds)
{
    const auto median = [&builds](double Timed::*figure) {
        std::vector<double> values;
        for (const Timed& timed : builds)
            values.push_back(timed.*figure);
        std::sort(values.begin(), values.end());
        return "median " + milliseconds(values[values.size() / 2]) + ", min " + milliseconds(values.front())
            + ", max " + milliseconds(values.back());
    };
    return "wall " + median(&Timed::seconds) + "; CPU " + median(&Timed::cpuSeconds);
}

// The history of days in database: written there, or copied from the
// folder that keeps the histories of earlier runs.
void writeHistory(int days, const QString& database)
{
    const QString keptFolder = qEnvironmentVariable("QUILLMERE_BENCH_HISTORIES");
    const QString kept = keptFolder.isEmpty()
        ? QString()
        : keptFolder + QStringLiteral("/history-%1-days.sqlite").arg(days);
    if (!kept.isEmpty() && QFile::copy(kept, database)) {
        std::cout << days << " days: the history kept in " << kept.toStdString() << "\n";
        return;
    }
    {
        const auto store = BatteryStore::open(database);
        const bench::HistorySummary history = bench::HistoryGenerator(*store, 1).write(days, historyEnd);
        std::cout << days << " days: " << history.sessions << " sessions, " << history.readings << " readings, "
                  << history.appSamples << " app samples\n";
    }
    if (!kept.isEmpty() && !QFile::copy(database, kept))
        std::cerr << "  could not keep the history in " << kept.toStdString() << "\n";
}

void measure(int days)
{
    QTemporaryDir folder;
    const QString database = folder.filePath(QStringLiteral("Quillmere.sqlite"));
    writeHistory(days, database);
    const auto store = BatteryStore::open(database);
    const QTimeZone zone("Europe/Berlin");
    const QString pageTemplate = benchTemplate();
    const DashboardBuilder::Machine machine {QStringLiteral("MacBook Pro"), historyEnd - 3 * 365 * 86400};
    const auto makeBuilder = [&] {
        return std::make_unique<DashboardBuilder>(database, pageTemplate, machine, [zone] { return zone; });
    };

    std::vector<Timed> fresh;
    qsizetype bytes = 0;
    std::size_t dayScripts = 0;
    std::string pagesPrint;
    for (int i = 0; i < freshBuilds; ++i) {
        const auto builder = makeBuilder();
        Timed timed = timedBuild(*builder, bench::onBattery(historyEnd, zone));
        if (timed.outcome.pages) {
            bytes = timed.outcome.pages->html.size() + timed.outcome.pages->dataScript.size();
            dayScripts = timed.outcome.pages->days.size();
            pagesPrint = fingerprint(*timed.outcome.pages);
            for (const auto& [day, script] : timed.outcome.pages->days)
                bytes += script.size();
        }
        fresh.push_back(std::move(timed));
    }
    std::cout << "  full build by a new builder on " << DashboardBuilderThreads::idealCount() << " threads, "
              << freshBuilds << " builds: " << summary(fresh) << " ("
              << dayScripts << " day scripts, " << bytes / 1024 << " KiB in all, fingerprint " << pagesPrint << ")\n";

    // What a builder keeps between builds: the heap it holds once the pages
    // of its first build are dropped.
    const std::size_t heapBefore = bench::heapBytesInUse();
    const auto builder = makeBuilder();
    timedBuild(*builder, bench::onBattery(historyEnd, zone));
    const std::size_t heapKept = bench::heapBytesInUse() - std::min(heapBefore, bench::heapBytesInUse());
    std::cout << "  kept by the builder between builds: " << heapKept / 1024 << " KiB\n";
    std::vector<Timed> stepped;
    std::optional<SessionRecord> session;
    std::int64_t now = historyEnd;
    for (int i = 0; i < steps; ++i) {
        now += 60;
        bench::recordStep(*store, now, session);
        stepped.push_back(timedBuild(*builder, bench::onBattery(now, zone)));
    }
    const std::string steppedPrint = stepped.back().outcome.pages ? fingerprint(*stepped.back().outcome.pages) : "none";
    std::cout << "  rebuild after each of " << steps << " recording steps: " << summary(stepped) << " (last one's fingerprint "
              << steppedPrint << ")\n";
}

} // namespace

int main(int argc, char** argv)
{
    return bench::measureSizes(argc, argv, "dashboard-builder-bench", measure);
}
