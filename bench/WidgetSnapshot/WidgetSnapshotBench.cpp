// Measures building the widget snapshot, as the agent does after every
// recording step, from synthetic histories of one and three years: the
// reports made from the store and the snapshot taken from them, and last as
// the agent builds it, through the history it keeps from one step to the next
// with a step stored before each build; and the snapshot's file bytes
// encoded, as the agent writes them after every step.
//
//   widget-snapshot-bench [days ...]     (365 1095)

#include "HistoryGenerator/BenchClock.h"
#include "HistoryGenerator/BenchHistory.h"
#include "HistoryGenerator/BenchSizes.h"
#include "HistoryGenerator/HistoryGenerator.h"

#include "QuillmereReports/Reports.h"
#include "QuillmereReports/SnapshotHistory.h"

#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <functional>
#include <optional>
#include <iostream>
#include <vector>

using namespace quillmere;
using bench::cpuSeconds;
using bench::historyEnd;
using bench::milliseconds;

namespace {

constexpr int builds = 20;
// Encoding takes microseconds: many in a row make a measurable time.
constexpr int encodings = 2000;

// Builds the snapshot again and again; before, when given, runs ahead of
// each build, outside the measured time.
template <typename Build>
void measureBuilds(const char* name, const std::shared_ptr<BatteryStore>& store, const CurrentReading& current,
                   Build build, const std::function<void(int)>& before = {})
{
    std::vector<double> cpu;
    for (int i = 0; i < builds; ++i) {
        if (before)
            before(i);
        const double start = cpuSeconds();
        const WidgetSnapshot snapshot = build(store, current);
        cpu.push_back(cpuSeconds() - start);
        if (i == 0 && !snapshot.night)
            std::cout << "  (no night summary in this history)\n";
    }
    std::sort(cpu.begin(), cpu.end());
    std::cout << "  " << name << ", " << builds << " builds: CPU median " << milliseconds(cpu[cpu.size() / 2])
              << ", min " << milliseconds(cpu.front()) << ", max " << milliseconds(cpu.back()) << "\n";
}

void measure(int days)
{
    QTemporaryDir folder;
    const auto store = BatteryStore::open(folder.filePath(QStringLiteral("Quillmere.sqlite")));
    const bench::HistorySummary history = bench::HistoryGenerator(*store, 1).write(days, historyEnd);
    std::cout << days << " days: " << history.sessions << " sessions, " << history.powerEvents << " power events, "
              << history.readings << " readings, " << history.appSamples << " app samples\n";

    const CurrentReading current = bench::onBattery(historyEnd, QTimeZone::utc());
    measureBuilds("widget snapshot", store, current, [](const auto& store, const CurrentReading& current) {
        return Reports::widgetSnapshot(store, QTimeZone::utc(), current, Language::english);
    });
    measureBuilds("widget snapshot from every session and event", store, current,
                  [](const auto& store, const CurrentReading& current) {
                      return Reports(store, QTimeZone::utc(), true).widgetSnapshot(current, Language::english);
                  });

    // The first build loads the kept lists; every later one finds a step's
    // writes to catch up with.
    const auto kept = std::make_shared<SnapshotHistory>(store);
    std::optional<SessionRecord> session;
    CurrentReading stepped = current;
    measureBuilds(
        "widget snapshot through the kept history, a step stored before each", store, current,
        [&](const auto&, const CurrentReading&) {
            return Reports::widgetSnapshot(kept, QTimeZone::utc(), stepped, Language::english);
        },
        [&](int i) {
            stepped = bench::onBattery(historyEnd + 60 * (i + 1), QTimeZone::utc());
            bench::recordStep(*store, stepped.ts, session);
        });

    const WidgetSnapshot snapshot = Reports::widgetSnapshot(kept, QTimeZone::utc(), stepped, Language::english);
    std::size_t bytes = 0;
    const double start = cpuSeconds();
    for (int i = 0; i < encodings; ++i)
        bytes += std::size_t(WidgetSnapshotFile::encoded(snapshot).size());
    const QString each = QString::number((cpuSeconds() - start) / encodings * 1e6, 'f', 2);
    std::cout << "  widget snapshot's file bytes, " << encodings << " encodings: CPU " << each.toStdString()
              << " µs each, " << bytes / encodings << " bytes\n";
}

} // namespace

int main(int argc, char** argv)
{
    return bench::measureSizes(argc, argv, "widget-snapshot-bench", measure);
}
