/*
 * Tests the hardware facade: how its copies share reader pointers, how HardwareProfile is detected
 * from the sources and a system root, the profile's JSON coding, HardwareSnapshot capture with a
 * process limit and per-source errors, and DiagnosticsReport's key paths and sensors. Most tests
 * start from test::fakeHardware() and swap one shared reader for a fake whose answer the test
 * sets. emptyRoot lays out a Mac root in a temporary folder. The fixed clock makes the encoded
 * date predictable text.
 */
#include "HardwareFakes.h"

#include "QuillmereCore/Coding.h"

#include "QuillmereHardware/DiagnosticsReport.h"
#include "QuillmereHardware/HIDTemperatureSource.h"
#include "QuillmereHardware/HardwareProfile.h"
#include "QuillmereHardware/HardwareSnapshot.h"

#include "Platform/Notify/NotificationCenter.h"

#include "MacRoot.h"
#include "TestSupport/TestSupport.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace quillmere;
namespace {
namespace QUILLMERE_UNIT_ID {

using test::FakeBattery;
using test::FakeProcesses;
using test::FakeTemperatures;

namespace {

// A notification service that publishes no state at all.
struct SilentCenter final : NotificationCenter {
    NotifyStatus post(const QString&) override { return NotifyStatus::ok; }
    // Posting and cancelling report ok while every registration and state read fails, so code
    // built on this center runs without error yet never learns a state.
    NotifyStatus registerDispatch(const QString&, int&, DispatchQueue, Handler) override { return NotifyStatus::failed; }
    NotifyStatus registerCheck(const QString&, int&) override { return NotifyStatus::failed; }
    NotifyStatus getState(int, std::uint64_t&) override { return NotifyStatus::failed; }
    NotifyStatus cancel(int) override { return NotifyStatus::ok; }
};

// The time in seconds since the epoch, as a double; the snapshot's encoded "date" field is this
// value written as ISO text.
const ActivityClock fixedClock = [] { return 1797339900.0; };

// Pids run 1000, 1001, … in order, so the first kept pid shows whether a limit keeps the front or
// the back. For example, samples(3) gives pids 1000 to 1002 with paths App0 to App2.
std::vector<ProcessSample> samples(int count)
{
    std::vector<ProcessSample> list;
    for (int i = 0; i < count; ++i)
        list.push_back(ProcessSample {1000 + i, QStringLiteral("/Applications/App%1.app").arg(i), 1.0, 2.0, 0.0});
    return list;
}

std::shared_ptr<FakeBattery> failingBattery()
{
    auto battery = std::make_shared<FakeBattery>();
    // Every read throws noBattery, which callers must absorb as a per-source failure rather than
    // let escape.
    battery->answer = []() -> BatteryReading { throw HardwareError::noBattery(); };
    return battery;
}

// A Mac with nothing to read.
SystemRoot emptyRoot(const QTemporaryDir& folder)
{
    // The first test calls this twice on one folder, so both roots name the same path.
    test::makeMacRoot(folder.path());
    return SystemRoot(folder.path());
}

} // namespace

TEST(Hardware, CopiesShareReadersUntilOneIsReplaced)
{
    const Hardware original = test::fakeHardware();
    // Copying the facade copies its shared_ptrs, so both copies point at the same readers until
    // one field is assigned a new one.
    Hardware copy = original;
    copy.processes = std::make_shared<FakeProcesses>();
    EXPECT_NE(copy.processes, original.processes);
    EXPECT_EQ(copy.temperatures, original.temperatures);
    EXPECT_EQ(copy.battery, original.battery);

    QTemporaryDir root;
    auto center = std::make_shared<SilentCenter>();
    // Even over one root and one center, each live facade builds its own temperature reader, and
    // that reader is the HID one.
    const Hardware first = Hardware::live(emptyRoot(root), center);
    const Hardware second = Hardware::live(emptyRoot(root), center);
    EXPECT_NE(first.temperatures, second.temperatures);
    EXPECT_NE(dynamic_cast<const HIDTemperatureSource*>(first.temperatures.get()), nullptr);
}

TEST(HardwareProfile, FlagsFollowWhatTheSourcesGive)
{
    QTemporaryDir root;
    Hardware hardware = test::fakeHardware();

    auto ssdOnly = std::make_shared<FakeTemperatures>();
    ssdOnly->answer.ssd = 35.0;
    hardware.temperatures = ssdOnly;
    auto battery = std::make_shared<FakeBattery>();
    battery->answer = [] {
        return test::readingOf({{"CurrentCapacity", 50}, {"CycleCount", 10}, {"DesignCycleCount9C", 1000}});
    };
    hardware.battery = battery;
    // The temperatures carry only an SSD value, so neither temperature flag is set, while the
    // DesignCycleCount9C key sets hasDesignCycleCount. An empty root gives the model "Mac", an
    // empty chip and no Apple silicon.
    HardwareProfile profile = HardwareProfile::detect(hardware, emptyRoot(root));
    EXPECT_TRUE(profile.hasBattery);
    EXPECT_TRUE(profile.hasDesignCycleCount);
    EXPECT_FALSE(profile.hasChargerPort); // on battery power: no adapter
    EXPECT_FALSE(profile.hasBatteryTemperature);
    EXPECT_FALSE(profile.hasChipTemperature);
    EXPECT_EQ(profile.model, "Mac");
    EXPECT_EQ(profile.chip, "");
    EXPECT_FALSE(profile.isAppleSilicon);
    EXPECT_FALSE(profile.hasGPUAccounting);

    auto warm = std::make_shared<FakeTemperatures>();
    warm->answer = Temperatures {30.5, 47.1, std::nullopt};
    hardware.temperatures = warm;
    // The second pass reuses the same folder, and writing sysctl/names.txt there is what feeds the
    // model and chip. The throwing battery clears both battery flags.
    hardware.battery = failingBattery();
    test::writeFile(root.filePath("sysctl/names.txt"),
                    "hw.model: Mac15,6\nmachdep.cpu.brand_string: Apple M3 Pro\nhw.optional.arm64: 0\n");
    profile = HardwareProfile::detect(hardware, emptyRoot(root));
    EXPECT_FALSE(profile.hasBattery);
    EXPECT_FALSE(profile.hasDesignCycleCount);
    EXPECT_FALSE(profile.hasChargerPort);
    EXPECT_TRUE(profile.hasBatteryTemperature);
    EXPECT_TRUE(profile.hasChipTemperature);
    EXPECT_EQ(profile.model, "Mac15,6");
    EXPECT_EQ(profile.chip, "Apple M3 Pro");
    // The written names give hw.optional.arm64 as 0, and isAppleSilicon follows that value rather
    // than the brand string.
    EXPECT_FALSE(profile.isAppleSilicon);
}

TEST(HardwareProfile, CodesEveryKeyAndRequiresThemAll)
{
    const HardwareProfile profile {"Mac15,6", "Apple M3 Pro", true, "Version 26.7.2 (Build 25H221)",
                                   true, true, true, false, false, true};
    const nlohmann::json json = profile;
    // Each of the ten fields is coded as its own key, so the object holds exactly ten.
    EXPECT_EQ(json.size(), 10u);
    EXPECT_TRUE(json.at("hasGPUAccounting").is_boolean());
    EXPECT_EQ(json.get<HardwareProfile>(), profile);
    // Removing any single key must make decoding throw DecodingError, so no field may fall back to
    // a default.
    for (const auto& [key, value] : json.items()) {
        SCOPED_TRACE(key);
        nlohmann::json missing = json;
        missing.erase(key);
        EXPECT_THROW(missing.get<HardwareProfile>(), DecodingError);
    }
    nlohmann::json numeric = json;
    // A number where a boolean belongs is rejected, not converted.
    numeric["hasBattery"] = 1;
    EXPECT_THROW(numeric.get<HardwareProfile>(), DecodingError);
}

TEST(HardwareSnapshot, KeepsTheFirstProcessesUpToTheLimit)
{
    QTemporaryDir root;
    struct Case {
        const char* name;
        int sampled;
        std::size_t limit;
        std::size_t kept;
    };
    // Thirty samples with limit 8 keep 8, three samples with limit 8 keep all 3, and limit 0 keeps
    // none of 30.
    const Case cases[] = {{"30 sampled, limit 8", 30, 8, 8}, {"3 sampled", 3, 8, 3}, {"limit 0", 30, 0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Hardware hardware = test::fakeHardware();
        auto processes = std::make_shared<FakeProcesses>();
        // Captures c by reference; this is sound because capture runs the lambda during this loop
        // iteration, while c is still alive.
        processes->answer = [&] { return ProcessActivity {1.0, samples(c.sampled)}; };
        hardware.processes = processes;
        const auto snapshot = HardwareSnapshot::capture(hardware, c.limit, emptyRoot(root), fixedClock);
        ASSERT_EQ(snapshot.processes.size(), c.kept);
        if (c.kept > 0) {
            // A first pid of 1000 shows that the kept samples are the first ones sampled.
            EXPECT_EQ(snapshot.processes.front().pid, 1000);
        }
        // Cutting to the limit is silent and records no error.
        EXPECT_TRUE(snapshot.errors.empty());
    }
}

TEST(HardwareSnapshot, ReadsOnPastFailuresAndNeverTheLog)
{
    QTemporaryDir root;
    Hardware hardware = test::fakeHardware();
    hardware.battery = failingBattery();
    auto processes = std::make_shared<FakeProcesses>();
    processes->answer = []() -> ProcessActivity {
        throw HardwareError::commandFailed(QStringLiteral("/usr/bin/top exited with 1"));
    };
    hardware.processes = processes;
    const auto log = std::make_shared<test::CountingPowerLog>();
    hardware.powerLog = log;

    // Both the battery and the processes throw, yet capture still returns. Each failure becomes an
    // entry in errors, keyed by the source's name and holding the error's text.
    const auto snapshot = HardwareSnapshot::capture(hardware, 8, emptyRoot(root), fixedClock);
    EXPECT_EQ(snapshot.errors, (std::map<std::string, std::string> {
                                   {"battery", "This Mac has no battery"},
                                   {"processes", "Command failed: /usr/bin/top exited with 1"},
                               }));
    EXPECT_FALSE(snapshot.battery.has_value());
    EXPECT_TRUE(snapshot.report.has_value());
    EXPECT_TRUE(snapshot.processes.empty());
    EXPECT_FALSE(snapshot.profile.hasBattery);
    // The count stays 0 because capture never reads the power log, even when other sources fail.
    EXPECT_EQ(log->reads, 0);

    // encoded() leaves out the absent battery and thermal pressure keys instead of writing null,
    // but writes processes as an empty array.
    const nlohmann::json json = nlohmann::json::parse(snapshot.encoded().toStdString());
    EXPECT_FALSE(json.contains("battery"));
    EXPECT_FALSE(json.contains("thermalPressure"));
    EXPECT_EQ(json.at("processes"), nlohmann::json::array());
    EXPECT_EQ(json.at("date"), "2026-12-15T13:05:00Z");
}

TEST(DiagnosticsReport, KeyPathsAreDottedAndSorted)
{
    struct Case {
        const char* name;
        QVariantMap dictionary;
        QStringList expected;
    };
    // Keys come out sorted and nested keys are joined with dots, each parent before its children;
    // for example {B, A:{y, x}} gives A, A.x, A.y, B. A list is a leaf even when it holds
    // dictionaries, and an empty dictionary is listed with no children.
    const Case cases[] = {
        {"nested", {{"B", 1}, {"A", QVariantMap {{"y", 1}, {"x", 2}}}}, {"A", "A.x", "A.y", "B"}},
        {"empty", {}, {}},
        {"a list of dictionaries is a leaf",
         {{"Ports", QVariantList {QVariantMap {{"Type", 2}}}}, {"AdapterDetails", QVariantMap {}}},
         {"AdapterDetails", "Ports"}},
        {"deeper levels",
         {{"BatteryData", QVariantMap {{"LifetimeData", QVariantMap {{"Raw", 1}}}, {"CycleCount", 2}}}},
         {"BatteryData", "BatteryData.CycleCount", "BatteryData.LifetimeData", "BatteryData.LifetimeData.Raw"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // An empty QString prefix stands for the top level.
        EXPECT_EQ(DiagnosticsReport::keyPaths(c.dictionary, QString()), c.expected);
    }
}

TEST(DiagnosticsReport, NamesSensorsOnlyForTheHidReader)
{
    QTemporaryDir root;
    Hardware hardware = test::fakeHardware();
    auto temperatures = std::make_shared<FakeTemperatures>();
    temperatures->answer = Temperatures {30.5, 47.1, 34.1};
    hardware.temperatures = temperatures;
    // The fake temperature source is not the HID reader, so the report names no sensors, but its
    // readings still appear. The app text is written under "app".
    const auto report = DiagnosticsReport::capture(hardware, "1.0 (7)", emptyRoot(root), fixedClock);
    EXPECT_TRUE(report.sensors.empty());
    EXPECT_EQ(report.temperatures.chip, 47.1);
    EXPECT_TRUE(report.batteryKeys.isEmpty()); // no battery entry in this registry
    EXPECT_TRUE(report.errors.empty());

    const nlohmann::json json = nlohmann::json::parse(report.encoded().toStdString());
    // Empty errors and sensors are encoded as empty objects, not left out.
    EXPECT_EQ(json.at("errors"), nlohmann::json::object());
    EXPECT_EQ(json.at("sensors"), nlohmann::json::object());
    EXPECT_EQ(json.at("app"), "1.0 (7)");
}
} // namespace QUILLMERE_UNIT_ID
} // namespace
