// Writes the dashboard documents that the page's tests and benchmark load,
// each made by the reports from a synthetic store exactly as the page builder
// makes it, with the newest days' reports beside it:
//
//   year.json, year-days/<day>.json      a year on battery, sleeps and nights,
//                                        the last night a bad one on battery
//   new.json, new-days/<day>.json        a new install with a few readings
//   no-limit.json, no-limit-days/...     ten days, charging, no charge limit
//
//   dashboard-fixtures <folder>          (run once; the output is committed)

#include "HistoryGenerator/BenchHistory.h"
#include "HistoryGenerator/HistoryGenerator.h"

#include "QuillmereReports/Reports.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <iostream>

using namespace quillmere;
using bench::historyEnd;

namespace {

constexpr std::int64_t minute = 60;
constexpr std::int64_t hour = 3600;

bool writeText(const QString& path, const std::string& text)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        std::cerr << "cannot write " << path.toStdString() << "\n";
        return false;
    }
    return file.write(text.data(), qint64(text.size())) == qint64(text.size());
}

// Writes the document and the reports of the newest `keptDays` days.
bool writeFixture(const QDir& folder, const QString& name, const std::shared_ptr<BatteryStore>& store,
                  const CurrentReading& current, int keptDays)
{
    const QTimeZone zone("Europe/Berlin");
    const Reports reports(store, zone, true);
    const DashboardMoment moment{current.ts,   current.charge,       current.mode(),
                                 current.cycles, current.systemMW, current.designCycles,
                                 historyEnd - 3 * 365 * 86400};
    const Reports::Dashboard dashboard = reports.dashboard(moment, nlohmann::ordered_json(current));
    if (!writeText(folder.filePath(name + QStringLiteral(".json")), Reports::dashboardEncoder().encode(dashboard.data)))
        return false;
    const QString daysFolder = name + QStringLiteral("-days");
    folder.mkpath(daysFolder);
    int written = 0;
    for (auto day = dashboard.days.rbegin(); day != dashboard.days.rend() && written < keptDays; ++day, ++written) {
        const QString path = folder.filePath(daysFolder + QLatin1Char('/') + day->first + QStringLiteral(".json"));
        if (!writeText(path, Reports::dashboardEncoder().encode(*day->second.report)))
            return false;
    }
    std::cout << name.toStdString() << ": " << dashboard.days.size() << " days, " << written << " written\n";
    return true;
}

// An awake stretch of `mode` from start to end with a reading and an app
// sweep a minute, the charge moving by `perHour` points; returns the charge
// at its end.
std::int64_t writeAwake(BatteryStore& store, std::int64_t start, std::int64_t end, PowerMode mode, std::int64_t charge,
                        double perHour, bool open = false)
{
    SessionRecord session = SessionRecord::opening(start, mode, false, charge, charge * 57);
    std::int64_t now = charge;
    for (std::int64_t ts = start; ts <= end; ts += minute) {
        now = std::clamp<std::int64_t>(charge + std::int64_t(perHour * double(ts - start) / double(hour)), 1, 100);
        ReadingRecord reading{.ts = ts, .charge = now, .mode = mode};
        reading.systemMilliwatts = 9000 + (ts / minute % 7) * 1500;
        reading.batteryTemperature = 31.5;
        reading.thermal = 0;
        store.saveReading(reading);
        AppSweep sweep{.ts = ts, .mode = mode};
        sweep.apps = {{QStringLiteral("Safari"), 24.0 + double(ts / minute % 5), 30.0, 1.5},
                      {QStringLiteral("Xcode"), 55.0, 70.0, 0.0},
                      {QStringLiteral("Mail"), 2.0, 2.5, 0.0}};
        sweep.chipTemperature = 58.0;
        sweep.machine.memoryUsed = 71.0;
        sweep.machine.appsOpen = 9;
        sweep.machine.frontApp = QStringLiteral("Xcode");
        sweep.machine.idleSeconds = 4;
        store.saveSweep(sweep);
        session.last = ts;
    }
    session.endCharge = now;
    session.endMAh = now * 57;
    if (!open)
        session.end = session.last;
    store.saveSession(session);
    return now;
}

// A night on battery from `start` to `end` in which Wi-Fi woke the Mac
// every five minutes and the charge fell by `lost` points.
void writeBadNight(BatteryStore& store, std::int64_t start, std::int64_t end, std::int64_t charge, std::int64_t lost)
{
    std::vector<PowerEventRecord> events{{.ts = start, .kind = PowerEventKind::sleep, .charge = charge, .onBattery = true}};
    const std::int64_t wakes = (end - start) / (5 * minute) - 1;
    for (std::int64_t i = 1; i <= wakes; ++i) {
        const std::int64_t ts = start + i * 5 * minute;
        const std::int64_t now = charge - lost * (ts - start) / (end - start);
        events.push_back({.ts = ts, .kind = PowerEventKind::darkWake, .cause = QStringLiteral("wifi"), .charge = now,
                          .onBattery = true});
        events.push_back({.ts = ts + 45, .kind = PowerEventKind::sleep, .charge = now, .onBattery = true});
        SessionRecord session = SessionRecord::opening(ts, PowerMode::onBattery, true, now, now * 57);
        ReadingRecord reading{.ts = ts, .charge = now, .mode = PowerMode::onBattery};
        reading.darkWake = true;
        store.saveReading(reading);
        session.last = ts;
        session.end = ts + 40;
        session.endCharge = now;
        store.saveSession(session);
    }
    events.push_back({.ts = end, .kind = PowerEventKind::wake, .charge = charge - lost, .onBattery = true});
    store.addPowerEvents(events);
}

// A reading of the synthetic laptop at `ts` for a store's own steps.
ReadingRecord readingAt(std::int64_t ts, std::int64_t charge, PowerMode mode)
{
    ReadingRecord reading{.ts = ts, .charge = charge, .mode = mode};
    reading.systemMilliwatts = 9000;
    reading.batteryTemperature = 31.5;
    return reading;
}

// Installed twenty minutes ago: one charging session, a reading a minute.
void writeNewInstall(BatteryStore& store)
{
    const std::int64_t start = historyEnd - 20 * 60;
    SessionRecord session = SessionRecord::opening(start, PowerMode::charging, false, 41, std::nullopt);
    for (std::int64_t ts = start, charge = 41; ts <= historyEnd - 60; ts += 60, ++charge) {
        store.saveReading(readingAt(ts, charge, PowerMode::charging));
        session.last = ts;
    }
    store.saveSession(session);
}

CurrentReading pluggedIn(std::int64_t ts, std::int64_t charge)
{
    const QTimeZone zone("Europe/Berlin");
    CurrentReading::Charger charger;
    charger.name = QStringLiteral("96W USB-C Power Adapter");
    charger.maker = QStringLiteral("Northwind Power");
    charger.kind = QStringLiteral("USB-C");
    charger.watts = 96;
    charger.voltageMV = 20000;
    charger.currentMA = 4700;
    charger.inputMW = 61000;
    charger.inputMV = 20100;
    charger.signature = QStringLiteral("96-usb-c");
    charger.nickname = QStringLiteral("Desk charger");
    CurrentReading current(ts, CurrentReading::localTimeText(ts, zone), 97, 12, QStringLiteral("Normal"), charge,
                           true, false, true, charger, {41.0, 33.5, 36.0});
    current.systemMW = 21000;
    current.batteryMW = 38000;
    current.amperageMA = 3100;
    current.voltageMV = 12300;
    current.designCycles = 1000;
    current.chargeLimitAvailable = false;
    return current;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    if (application.arguments().size() != 2) {
        std::cerr << "usage: dashboard-fixtures <folder>\n";
        return 2;
    }
    QDir folder(application.arguments().at(1));
    folder.mkpath(QStringLiteral("."));
    const QTimeZone zone("Europe/Berlin");

    QTemporaryDir stores;
    // A year whose days start at 22:05 in Berlin, then the last evening, a
    // bad night and the day up to the present.
    const auto year = BatteryStore::open(stores.filePath(QStringLiteral("year.sqlite")));
    const std::int64_t evening = historyEnd - 16 * hour;
    bench::HistoryGenerator(*year, 1).write(365, evening);
    std::int64_t lastCharge = 0;
    year->transaction([&] {
        const std::int64_t night = evening + 75 * minute;
        std::int64_t charge = writeAwake(*year, evening + 5 * minute, night, PowerMode::onBattery, 92, -9);
        const std::int64_t morning = night + 8 * hour + 20 * minute;
        writeBadNight(*year, night, morning, charge, 27);
        charge = writeAwake(*year, morning, morning + 2 * hour, PowerMode::onBattery, charge - 27, -11);
        charge = writeAwake(*year, morning + 2 * hour + 10 * minute, morning + 3 * hour + 20 * minute,
                            PowerMode::charging, charge, 30);
        lastCharge = writeAwake(*year, morning + 3 * hour + 30 * minute, historyEnd - minute, PowerMode::onBattery,
                                charge, -8, true);
    });
    CurrentReading onBattery = bench::onBattery(historyEnd, zone);
    onBattery.charge = lastCharge;
    onBattery.designCycles = 1000;
    onBattery.amperageMA = -1250;
    onBattery.voltageMV = 11900;
    onBattery.batteryMW = -14875;
    onBattery.remainingMAh = 3650;
    onBattery.fullMAh = 5700;
    onBattery.designMAh = 6249;
    onBattery.chargeLimit = 80;
    onBattery.chargeLimitAvailable = true;

    const auto fresh = BatteryStore::open(stores.filePath(QStringLiteral("new.sqlite")));
    writeNewInstall(*fresh);

    const auto month = BatteryStore::open(stores.filePath(QStringLiteral("month.sqlite")));
    bench::HistoryGenerator(*month, 7).write(10, historyEnd);

    const bool written = writeFixture(folder, QStringLiteral("year"), year, onBattery, 2)
        && writeFixture(folder, QStringLiteral("new"), fresh, pluggedIn(historyEnd, 60), 1)
        && writeFixture(folder, QStringLiteral("no-limit"), month, pluggedIn(historyEnd, 77), 1);
    return written ? 0 : 1;
}
