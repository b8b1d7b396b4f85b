/*
 * Runs the battery source, the system_profiler report and the charge limit against the simulated
 * Mac's system root in the source tree, all three reading the same recorded state. The expected
 * figures tie them together: the report's 92 % and 213 cycles match the reading's health and cycle
 * count.
 */
#include "QuillmereHardware/IOKitBatterySource.h"
#include "QuillmereHardware/PowerdChargeLimit.h"
#include "QuillmereHardware/SystemProfilerBatteryReport.h"

#include "BatteryTestSupport.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

using namespace quillmere;

namespace {
namespace QUILLMERE_UNIT_ID {

namespace {

const SystemRoot simulatedMac {test::sourcePath("Platform/SimulatedMac")};

} // namespace

// The simulated Mac at the moment of its dumps: on battery since 12:40, its
// 96 W adapter unplugged, a manual charge limit of 80 %.
TEST(BatterySimulatedMac, ReadsTheBatteryTheReportAndTheChargeLimit)
{
    const IOKitBatterySource battery(simulatedMac);
    EXPECT_TRUE(battery.isPresent());

    BatteryReading expected;
    expected.chargePercent = 64;
    expected.cycleCount = 213;
    expected.designCycleCount = 1000;
    expected.remainingMAh = 3655;
    expected.fullChargeMAh = 5711;
    expected.nominalMAh = 5760;
    expected.designMAh = 6249;
    expected.voltageMV = 11620;
    expected.amperageMA = -1180;
    // With the battery discharging, the system draws what the battery gives: 11620 mV × −1180 mA
    // is −13711.6 mW, rounded to −13712 for the battery and 13712 for the system.
    expected.systemMilliwatts = 13712;
    expected.notChargingReason = 36028797018964096;
    expected.thermallyLimitedSeconds = 0;
    expected.temperature = 30.5;
    const BatteryReading reading = battery.read();
    EXPECT_EQ(reading, expected);
    EXPECT_EQ(reading.batteryMilliwatts(), -13712);
    // Health is the nominal 5760 over the design 6249, about 92.17 %, which gives 92.
    EXPECT_EQ(reading.healthPercent(), 92);

    // The adapter's port is known to the registry but supplies nothing.
    const Registry registry(simulatedMac);
    EXPECT_EQ(registry.services("IOPortFeaturePowerSource").size(), 4u);
    // Four power source services exist, yet winning picks none of them, so no port would be
    // attached.
    EXPECT_EQ(PowerSource::Port::winning(registry.services("IOPortFeaturePowerSource"),
                                         registry.services("IOPortTransportComponentCCUSBPDSOP")),
              std::nullopt);

    const SystemProfilerBatteryReport report {Command(simulatedMac)};
    EXPECT_EQ(report.read(), (BatteryReport {"Good", 92, 213}));

    EXPECT_EQ(PowerdChargeLimit(simulatedMac).read(), (ChargeLimit {true, 80}));
}
} // namespace QUILLMERE_UNIT_ID
} // namespace
