/*
 * Exercises the whole hardware layer. Hardware::live is built over a SystemRoot, and
 * HardwareSnapshot and DiagnosticsReport are captured from it. The roots are the simulated Mac
 * tree, a desktop Mac root with no battery, an empty Linux root and the real machine. On the full
 * root every reading is present and the JSON documents round-trip. Elsewhere each source that
 * fails leaves one error under its own key while the others still fill in.
 */
#include "QuillmereHardware/DiagnosticsReport.h"
#include "QuillmereHardware/Hardware.h"
#include "QuillmereHardware/HardwareSnapshot.h"

#include "Platform/Notify/DBusNotificationCenter.h"

#include "MacRoot.h"
#include "TestSupport/TestSupport.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace quillmere;

namespace {
namespace QUILLMERE_UNIT_ID {

namespace {

SystemRoot simulatedMac()
{
    return SystemRoot(test::sourcePath("Platform/SimulatedMac"));
}

// The notification center is built on the same root, so nothing in this Hardware reaches outside
// it.
Hardware liveHardware(const SystemRoot& root)
{
    return Hardware::live(root, std::make_shared<DBusNotificationCenter>(root));
}

// A desktop Mac: no battery service, no system tools, nothing else to read.
struct DesktopMac {
    DesktopMac()
    {
        test::makeMacRoot(folder.path());
        test::writeFile(folder.filePath("sysctl/names.txt"), "hw.model: Macmini9,1\n");
    }
    SystemRoot root() const { return SystemRoot(folder.path()); }
    // The folder is a member, so the root stays on disk for as long as the struct lives.
    QTemporaryDir folder;
};

} // namespace

TEST(HardwareEndToEnd, SnapshotOfTheSimulatedMacHasEveryReading)
{
    const SystemRoot root = simulatedMac();
    // The 8 bounds how many processes the snapshot keeps, as the size check below confirms.
    const auto snapshot = HardwareSnapshot::capture(liveHardware(root), 8, root);
    // On failure, prints the errors map as JSON to show which sources failed.
    EXPECT_TRUE(snapshot.errors.empty()) << nlohmann::json(snapshot.errors).dump();
    ASSERT_TRUE(snapshot.battery.has_value());
    EXPECT_EQ(snapshot.battery->chargePercent, 64);
    EXPECT_EQ(snapshot.battery->cycleCount, 213);
    EXPECT_FALSE(snapshot.battery->isPluggedIn);
    ASSERT_TRUE(snapshot.report.has_value());
    EXPECT_EQ(snapshot.report->cycleCount, 213);
    EXPECT_EQ(snapshot.temperatures.battery, 30.5);
    EXPECT_EQ(snapshot.thermalPressure, ThermalPressure::nominal);
    EXPECT_FALSE(snapshot.processes.empty());
    EXPECT_LE(snapshot.processes.size(), 8u);
    ASSERT_TRUE(snapshot.sleepBlockers.has_value());
    EXPECT_FALSE(snapshot.sleepBlockers->empty());
    EXPECT_TRUE(snapshot.machine.memory.has_value());
    EXPECT_TRUE(snapshot.profile.hasBattery);
    EXPECT_TRUE(snapshot.profile.isAppleSilicon);
    EXPECT_EQ(snapshot.profile.model, "Mac15,6");

    // The printed document reads back to the same figures.
    const auto document = nlohmann::json::parse(snapshot.encoded().toStdString());
    EXPECT_EQ(document.get<HardwareSnapshot>().battery, snapshot.battery);
    // An empty errors map encodes as an empty JSON object, not null or an array.
    EXPECT_EQ(document.at("errors"), nlohmann::json::object());
    // Slashes in the encoded text are written plainly, never escaped as "\/".
    EXPECT_EQ(snapshot.encoded().indexOf("\\/"), -1);
}

TEST(HardwareEndToEnd, DiagnosticsOfTheSimulatedMacNameTheBatteryKeysAndSensors)
{
    const SystemRoot root = simulatedMac();
    const auto report = DiagnosticsReport::capture(liveHardware(root), "1.0 (1)", root);
    EXPECT_TRUE(report.errors.empty()) << nlohmann::json(report.errors).dump();
    EXPECT_TRUE(report.battery.has_value());
    EXPECT_TRUE(report.report.has_value());
    EXPECT_TRUE(report.thermalPressure.has_value());
    EXPECT_TRUE(report.batteryKeys.contains("CycleCount"));
    // Battery keys come out sorted, so the report is stable from run to run.
    EXPECT_TRUE(std::is_sorted(report.batteryKeys.begin(), report.batteryKeys.end()));
    EXPECT_FALSE(report.sensors.empty());

    const auto document = nlohmann::json::parse(report.encoded().toStdString());
    for (const char* key : {"app", "date", "profile", "battery", "report", "temperatures", "thermalPressure",
                            "batteryKeys", "sensors", "errors"}) {
        SCOPED_TRACE(key);
        EXPECT_TRUE(document.contains(key));
    }
}

TEST(HardwareEndToEnd, AMacWithoutABatteryReportsExactlyWhatFailed)
{
    const DesktopMac mac;
    const Hardware hardware = liveHardware(mac.root());

    const auto snapshot = HardwareSnapshot::capture(hardware, 8, mac.root());
    // Exactly three sources fail: the battery, the system_profiler report and the top process
    // list.
    EXPECT_EQ(snapshot.errors.size(), 3u);
    EXPECT_EQ(snapshot.errors.at("battery"), "This Mac has no battery");
    // rfind with position 0 equal to 0 checks that the error text starts with the launch failure.
    EXPECT_EQ(snapshot.errors.at("report").rfind("Cannot launch /usr/sbin/system_profiler", 0), 0u)
        << snapshot.errors.at("report");
    EXPECT_EQ(snapshot.errors.at("processes").rfind("Cannot launch /usr/bin/top", 0), 0u)
        << snapshot.errors.at("processes");
    EXPECT_FALSE(snapshot.profile.hasBattery);
    EXPECT_EQ(snapshot.profile.model, "Macmini9,1");

    const auto report = DiagnosticsReport::capture(hardware, "1.0 (1)", mac.root());
    // The diagnostics report has no process section, so only two errors appear.
    EXPECT_EQ(report.errors.size(), 2u);
    EXPECT_EQ(report.errors.at("battery"), "This Mac has no battery");
    EXPECT_TRUE(report.errors.contains("report"));
    EXPECT_TRUE(report.batteryKeys.isEmpty());
    EXPECT_FALSE(report.battery.has_value());
    const auto document = nlohmann::json::parse(report.encoded().toStdString());
    // Sections that failed are left out of the document rather than written as null.
    EXPECT_FALSE(document.contains("battery"));
    EXPECT_FALSE(document.contains("report"));
}

TEST(HardwareEndToEnd, ALinuxMachineSamplesItsOwnProcesses)
{
    // An empty Linux root has no processes to read: an error, not an empty list.
    const QTemporaryDir empty;
    // An empty root has no processor times in /proc/stat, so processes fail with that error rather
    // than giving an empty list.
    const auto nothing = HardwareSnapshot::capture(liveHardware(SystemRoot(empty.path())), 8, SystemRoot(empty.path()));
    EXPECT_TRUE(nothing.processes.empty());
    EXPECT_EQ(nothing.errors.at("processes"), "Command failed: /proc/stat holds no processor times");

    // The real root, where the running machine's own processes are sampled.
    const SystemRoot machine("/");
    const auto snapshot = HardwareSnapshot::capture(liveHardware(machine), 8, machine);
    EXPECT_FALSE(snapshot.errors.contains("processes"));
    EXPECT_FALSE(snapshot.processes.empty());
    EXPECT_LE(snapshot.processes.size(), 8u);
}
} // namespace QUILLMERE_UNIT_ID
} // namespace
