/*
 * Builds a scripted Hardware facade for recorder tests. One FakeMachine holds what each source
 * will return, and every fake source keeps a shared_ptr to that same machine and reads it at call
 * time. A test edits the fields between steps, and the next read sees the change. Fields left
 * empty make the matching source throw or fail. Call counts on the report and power-log sources
 * let a test check how often they were read.
 */
#pragma once

#include "QuillmereHardware/Hardware.h"
#include "QuillmereHardware/HardwareError.h"

#include <QPromise>

#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

namespace quillmere::test {

// A scripted machine: a test sets what each source reads at the next step.
// The recorder reads it on its own thread, but only while the test waits in
// record(), so plain fields are enough.
struct FakeMachine {
    std::optional<BatteryReading> battery; // none: the battery read fails
    std::optional<BatteryReport> report; // none: the battery report fails
    // Plain values: the system, sensor, thermal, sleep-blocker and machine-activity sources never
    // fail and return these as they stand.
    SystemState system;
    Temperatures temperatures;
    std::optional<ThermalPressure> thermal;
    std::vector<SleepBlocker> blockers;
    // Starts as an empty list rather than none, so power log reads succeed until a test clears it;
    // battery, report and activity start as none and fail until set.
    std::optional<std::vector<PowerLogEntry>> powerLog = std::vector<PowerLogEntry>{}; // none: the log read fails
    std::optional<ProcessActivity> activity; // none: the process sample fails
    MachineActivity machineActivity;
    // Raised only by the report and power-log sources; tests compare them with the number of reads
    // they expect.
    int reportReads = 0;
    int powerLogReads = 0;

    // A laptop on battery at 80 %, mid-discharge, with a report of 92 %.
    static std::shared_ptr<FakeMachine> onBattery()
    {
        auto machine = std::make_shared<FakeMachine>();
        BatteryReading reading;
        reading.chargePercent = 80;
        reading.cycleCount = 213;
        reading.remainingMAh = 4600;
        reading.fullChargeMAh = 5711;
        reading.nominalMAh = 5760;
        reading.designMAh = 6249;
        reading.voltageMV = 11620;
        reading.amperageMA = -1180;
        reading.systemMilliwatts = 14200;
        reading.temperature = 30.5;
        machine->battery = reading;
        // The report's cycle count matches the reading's 213.
        machine->report = BatteryReport{.condition = "Normal", .maximumCapacityPercent = 92, .cycleCount = 213};
        return machine;
    }

    // A facade whose sources read this machine; the sources the recorder
    // does not read yet are left out.
    static Hardware hardware(const std::shared_ptr<FakeMachine>& machine);
};

namespace fake {

// A source that reads the scripted machine.
template <typename Source>
struct Reads : Source {
    // Each fake source holds a share of the machine, so the machine lives as long as any source
    // built from it.
    explicit Reads(std::shared_ptr<FakeMachine> scripted) : machine(std::move(scripted)) {}
    std::shared_ptr<FakeMachine> machine;
};

struct Battery final : Reads<BatterySource> {
    using Reads::Reads;
    BatteryReading read() const override
    {
        // With no scripted reading, a failed read is modelled as a thrown exception rather than a
        // returned value.
        if (!machine->battery)
            throw std::runtime_error("no battery reading");
        return *machine->battery;
    }
};

struct Report final : Reads<BatteryReportSource> {
    using Reads::Reads;
    BatteryReport read() const override
    {
        // Counted before the check, so reads that then throw are counted too.
        ++machine->reportReads;
        if (!machine->report)
            throw std::runtime_error("system profiler timed out");
        return *machine->report;
    }
};

struct System final : Reads<SystemStateSource> {
    using Reads::Reads;
    SystemState read() const override { return machine->system; }
};

struct Sensors final : Reads<TemperatureSource> {
    using Reads::Reads;
    Temperatures read() const override { return machine->temperatures; }
};

struct Thermal final : Reads<ThermalPressureSource> {
    using Reads::Reads;
    std::optional<ThermalPressure> read() const override { return machine->thermal; }
};

struct Blockers final : Reads<SleepBlockerSource> {
    using Reads::Reads;
    std::vector<SleepBlocker> read() override { return machine->blockers; }
};

struct PowerLog final : Reads<PowerLogSource> {
    using Reads::Reads;
    std::vector<PowerLogEntry> read() override
    {
        // Counted before the check, like the report reads, so failing log reads are counted as
        // well.
        ++machine->powerLogReads;
        if (!machine->powerLog)
            throw std::runtime_error("pmset exited with status 1");
        return *machine->powerLog;
    }
};

// Does not go through Reads, since it overrides sample and stream instead of read, and so keeps
// its own machine pointer.
struct Processes final : ProcessActivitySource {
    explicit Processes(std::shared_ptr<FakeMachine> scripted) : machine(std::move(scripted)) {}
    QFuture<ProcessActivity> sample() override
    {
        // The future is already finished when returned and carries either the scripted activity or
        // a HardwareError exception, so a caller waiting on it never blocks.
        QPromise<ProcessActivity> promise;
        promise.start();
        if (machine->activity)
            promise.addResult(*machine->activity);
        else
            promise.setException(std::make_exception_ptr(HardwareError::commandFailed("/usr/bin/top printed no sample")));
        promise.finish();
        return promise.future();
    }
    // Returns the first of the pair that make() yields; the second is a temporary, dropped at
    // once.
    ProcessActivityStream stream() override { return ProcessActivityStream::make().first; }
    std::shared_ptr<FakeMachine> machine;
};

struct Machine final : Reads<MachineActivitySource> {
    using Reads::Reads;
    MachineActivity read() const override { return machine->machineActivity; }
};

} // namespace fake

inline Hardware FakeMachine::hardware(const std::shared_ptr<FakeMachine>& machine)
{
    // All nine fakes share the one machine pointer passed in.
    Hardware hardware;
    hardware.battery = std::make_shared<fake::Battery>(machine);
    hardware.batteryReport = std::make_shared<fake::Report>(machine);
    hardware.temperatures = std::make_shared<fake::Sensors>(machine);
    hardware.thermalPressure = std::make_shared<fake::Thermal>(machine);
    hardware.system = std::make_shared<fake::System>(machine);
    hardware.sleepBlockers = std::make_shared<fake::Blockers>(machine);
    hardware.powerLog = std::make_shared<fake::PowerLog>(machine);
    hardware.processes = std::make_shared<fake::Processes>(machine);
    hardware.machine = std::make_shared<fake::Machine>(machine);
    return hardware;
}

} // namespace quillmere::test
