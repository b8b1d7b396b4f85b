// Measures building the widget snapshot, as the agent does after every
// recording step, from synthetic histories of one and three years: the
// reports made from the store and the snapshot taken from them.
//
//   widget-snapshot-bench [days ...]     (365 1095)

#include "HistoryGenerator/BenchClock.h"
#include "HistoryGenerator/BenchHistory.h"
#include "HistoryGenerator/BenchSizes.h"
#include "HistoryGenerator/HistoryGenerator.h"

#include "QuillmereReports/Reports.h"

#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <iostream>
#include <vector>

using namespace quillmere;
using bench::cpuSeconds;
using bench::historyEnd;
using bench::milliseconds;

namespace {

constexpr int builds = 20;

template <typename Build>
void measureBuilds(const char* name, const std::shared_ptr<BatteryStore>& store, const CurrentReading& current,
                   Build build)
{
    std::vector<double> cpu;
    for (int i = 0; i < builds; ++i) {
        const double before = cpuSeconds();
        const WidgetSnapshot snapshot = build(store, current);
        cpu.push_back(cpuSeconds() - before);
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
}

} // namespace

int main(int argc, char** argv)
{
    return bench::measureSizes(argc, argv, "widget-snapshot-bench", measure);
}
