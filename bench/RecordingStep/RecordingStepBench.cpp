// Measures the CPU time of one recording step against a year of history: a
// synthetic store file written by the history generator, a steady laptop on
// battery as the machine, and a step a minute as the agent takes them. The
// CPU time is the whole process's, so it counts the caller's thread and the
// recorder's alike.
//
//   recording-step-bench [days] [steps] [seed]     (365, 600, 1)

#include "HistoryGenerator/BenchClock.h"
#include "HistoryGenerator/BenchHistory.h"
#include "HistoryGenerator/HistoryGenerator.h"

#include "QuillmereRecording/Recorder.h"

#include <QCoreApplication>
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


struct SteadyBattery final : BatterySource {
    BatteryReading read() const override
    {
        BatteryReading battery;
        battery.chargePercent = 64;
        battery.cycleCount = 213;
        battery.remainingMAh = 3655;
        battery.fullChargeMAh = 5711;
        battery.nominalMAh = 5760;
        battery.designMAh = 6249;
        battery.voltageMV = 11620;
        battery.amperageMA = -1180;
        battery.systemMilliwatts = 14200;
        battery.temperature = 30.5;
        return battery;
    }
};

struct SteadyReport final : BatteryReportSource {
    BatteryReport read() const override { return {QStringLiteral("Normal"), 92, 213}; }
};

struct SteadySensors final : TemperatureSource {
    Temperatures read() const override { return {30.5, 52.1, 38.0}; }
};

struct SteadyThermal final : ThermalPressureSource {
    std::optional<ThermalPressure> read() const override { return ThermalPressure::nominal; }
};

struct Awake final : SystemStateSource {
    SystemState read() const override { return {true, double(historyEnd - 3 * 3600), std::nullopt}; }
};

struct TwoAssertions final : SleepBlockerSource {
    std::vector<SleepBlocker> read() override
    {
        return {{101, 312, "coreaudiod", "Music", "PreventUserIdleSystemSleep", "playing audio", historyEnd - 600},
                {102, 88, "backupd", std::nullopt, "PreventSystemSleep", "backup", historyEnd - 120}};
    }
};

// The log holds nothing new: the half-hourly import costs its transaction only.
struct QuietLog final : PowerLogSource {
    std::vector<PowerLogEntry> read() override { return {}; }
};

// Forty busy processes, as a minute's sample of a working laptop holds them;
// the sampling itself runs off the recorder and is not measured here.
struct SteadyProcesses final : ProcessActivitySource {
    QFuture<ProcessActivity> sample() override
    {
        ProcessActivity activity;
        activity.date = double(historyEnd);
        for (int i = 0; i < 40; ++i) {
            const QString app = QStringLiteral("/Applications/App %1.app/Contents/MacOS/App %1").arg(i % 25);
            activity.processes.push_back({1000 + i, app, 40.0 / (i + 1), 60.0 / (i + 1), i < 3 ? 5.0 : 0.0});
        }
        return QtFuture::makeReadyFuture(activity);
    }
    ProcessActivityStream stream() override { return ProcessActivityStream::make().first; }
};

Hardware steadyLaptop()
{
    Hardware hardware;
    hardware.battery = std::make_shared<SteadyBattery>();
    hardware.batteryReport = std::make_shared<SteadyReport>();
    hardware.temperatures = std::make_shared<SteadySensors>();
    hardware.thermalPressure = std::make_shared<SteadyThermal>();
    hardware.system = std::make_shared<Awake>();
    hardware.sleepBlockers = std::make_shared<TwoAssertions>();
    hardware.powerLog = std::make_shared<QuietLog>();
    hardware.machine = std::make_shared<NoMachineActivity>();
    hardware.processes = std::make_shared<SteadyProcesses>();
    return hardware;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    const int days = arguments.size() > 1 ? arguments[1].toInt() : 365;
    const int steps = arguments.size() > 2 ? arguments[2].toInt() : 600;
    const std::uint64_t seed = arguments.size() > 3 ? arguments[3].toULongLong() : 1;
    if (days <= 0 || steps <= 0) {
        std::cerr << "usage: recording-step-bench [days] [steps] [seed]\n";
        return 2;
    }

    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("Quillmere.sqlite"));
    const auto store = BatteryStore::open(path);
    QElapsedTimer generating;
    generating.start();
    const bench::HistorySummary history = bench::HistoryGenerator(*store, seed).write(days, historyEnd);
    std::cout << days << " days of history in " << generating.elapsed() / 1000.0 << " s: " << history.readings
              << " readings, " << history.sessions << " sessions, " << history.powerEvents << " power events, "
              << history.healthChecks << " health checks, " << history.sweeps << " sweeps, " << history.appSamples
              << " app samples\n";

    Recorder recorder(steadyLaptop(), store, QTimeZone::utc());
    const Recorder::Saved published = [](const Recorder::Outcome&) {};
    // The first step opens a session and does the day's clean-up; the steps
    // measured are the minute-by-minute ones that follow.
    recorder.record(double(historyEnd), published);

    std::vector<double> cpu;
    QElapsedTimer wall;
    wall.start();
    for (int i = 1; i <= steps; ++i) {
        const double before = cpuSeconds();
        recorder.record(double(historyEnd + 60 * i), published);
        cpu.push_back(cpuSeconds() - before);
    }
    const double wallSeconds = double(wall.nsecsElapsed()) / 1e9;

    std::sort(cpu.begin(), cpu.end());
    double total = 0;
    for (double each : cpu)
        total += each;
    std::cout << "recording step, " << steps << " steps: CPU mean " << milliseconds(total / steps) << ", median "
              << milliseconds(cpu[cpu.size() / 2]) << ", max " << milliseconds(cpu.back()) << "; wall mean "
              << milliseconds(wallSeconds / steps) << "\n";
    return 0;
}
