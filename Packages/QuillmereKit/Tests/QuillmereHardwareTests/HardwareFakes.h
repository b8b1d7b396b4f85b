/*
 * Fake hardware sources for tests, plus fakeHardware(), which assembles a whole facade from them.
 * Sources whose answer is a std::function run it on every read, so a test can make them throw or
 * compute a result. The others return a copy of a plain field, and the system state and sleep
 * blockers return fixed values.
 */
#pragma once

#include "QuillmereHardware/Hardware.h"
#include "QuillmereHardware/HardwareError.h"

#include <QFuture>

#include <atomic>
#include <functional>
#include <memory>

// Sources that return what a test sets, so a facade can be assembled around
// the behaviour under test.
namespace quillmere::test {

// Wraps a registry map as a battery reading, with its second part left empty.
inline BatteryReading readingOf(const QVariantMap& registry)
{
    return BatteryReading(PropertyDictionary(registry), std::nullopt);
}

struct FakeBattery final : BatterySource {
    // Empty until a test sets it, and calling an empty std::function throws
    // std::bad_function_call.
    std::function<BatteryReading()> answer;
    BatteryReading read() const override { return answer(); }
};

struct FakeReport final : BatteryReportSource {
    std::function<BatteryReport()> answer = [] { return BatteryReport {QStringLiteral("Normal"), 95, 120}; };
    BatteryReport read() const override { return answer(); }
};

struct FakeTemperatures final : TemperatureSource {
    Temperatures answer;
    Temperatures read() const override { return answer; }
};

struct FakeThermalPressure final : ThermalPressureSource {
    std::optional<ThermalPressure> answer;
    std::optional<ThermalPressure> read() const override { return answer; }
};

struct FakeSystemState final : SystemStateSource {
    SystemState read() const override { return SystemState {true, 1797317103.0, std::nullopt}; }
};

struct FakeProcesses final : ProcessActivitySource {
    std::function<ProcessActivity()> answer;
    // Runs answer at once and returns an already finished future. An exception from answer is
    // stored in the future instead of escaping sample(), so the consumer meets it where it waits
    // for the result.
    QFuture<ProcessActivity> sample() override
    {
        try {
            return QtFuture::makeReadyFuture(answer());
        } catch (...) {
            return QtFuture::makeExceptionalFuture<ProcessActivity>(std::current_exception());
        }
    }
    // Ignores answer and returns the first member of a fresh make() result.
    ProcessActivityStream stream() override { return ProcessActivityStream::make().first; }
};

struct CountingPowerLog final : PowerLogSource {
    // Atomic so the count stays exact even if reads come from other threads; the facade tests
    // check that it stays 0.
    std::atomic<int> reads = 0;
    std::vector<PowerLogEntry> read() override
    {
        ++reads;
        return {};
    }
};

struct NoSleepBlockers final : SleepBlockerSource {
    std::vector<SleepBlocker> read() override { return {}; }
};

// A facade of fakes: a battery at 50 % with 10 cycles, no failures.
inline Hardware fakeHardware()
{
    auto battery = std::make_shared<FakeBattery>();
    battery->answer = [] { return readingOf({{"CurrentCapacity", 50}, {"CycleCount", 10}}); };
    auto processes = std::make_shared<FakeProcesses>();
    // No samples, so a snapshot built from this facade holds no processes until a test swaps in
    // another source.
    processes->answer = [] { return ProcessActivity {1797339900.0, {}}; };
    return Hardware {
        battery,
        std::make_shared<FakeReport>(),
        std::make_shared<FakeTemperatures>(),
        std::make_shared<FakeThermalPressure>(),
        std::make_shared<FakeSystemState>(),
        processes,
        std::make_shared<CountingPowerLog>(),
        std::make_shared<NoSleepBlockers>(),
        std::make_shared<NoMachineActivity>(),
    };
}

} // namespace quillmere::test
