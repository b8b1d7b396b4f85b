/*
 * Tests HIDTemperatureSource, which reads temperature sensors through an HID event system rooted
 * at a SystemRoot. The roots used are a fixture, the simulated Mac, and temporary roots whose
 * hid/services.plist is written by writeServices. The tests cover the raw readings(), the
 * summarised read(), and sensorNames(), plus the three ways no client can exist.
 */
#include "QuillmereHardware/HIDTemperatureSource.h"

#include "Platform/PropertyList/PropertyList.h"

#include "MacRoot.h"
#include "TestSupport/LogCapture.h"
#include "TestSupport/TestSupport.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace quillmere;

namespace {
namespace QUILLMERE_UNIT_ID {

namespace {

const SystemRoot fixtureRoot {test::fixturePath("HIDTemperatureSource")};

// An event system whose createClient always gives null, to reach the loaded-library-without-client
// case.
class NoClients final : public HIDEventSystem {
public:
    std::unique_ptr<HIDEventSystemClient> createClient() override { return nullptr; }
};

// Builds one service entry; among the pairs tried in these tests, only the default usage page and
// usage are matched as a temperature sensor.
QVariantMap sensor(const QString& product, double celsius, qint64 usagePage = 0xFF00, qint64 usage = 5)
{
    return {{"Product", product}, {"PrimaryUsagePage", usagePage}, {"PrimaryUsage", usage}, {"Temperature", celsius}};
}

// Rewriting the file after a source exists changes what that same source reads next.
void writeServices(const QTemporaryDir& root, const QVariantList& services)
{
    test::makeMacRoot(root.path());
    test::writeFile(root.filePath("hid/services.plist"), PropertyList::serialize(services, PropertyList::Format::Binary));
}

} // namespace

TEST(HIDTemperatureSource, ReadsTheTemperatureSensorsOfTheEventSystem)
{
    const HIDTemperatureSource source(fixtureRoot);
    // Only temperature sensors with a text name and a temperature event, in
    // the services' order, unrounded and unfiltered.
    const std::vector<SensorReading> expected {
        {"PMU tdie1", 45.26},         {"PMU tdie2", 51.04},         {"PMU tdev1", 38.5},
        {"PMU tcal", 51.8},           {"pACC MTR Temp Sensor0", 70}, {"eACC MTR Temp Sensor1", 44.12},
        {"gas gauge battery", 29.94}, {"gas gauge battery", 31.06}, {"NAND CH0 temp", 36},
        {"NAND CH1 temp", -1},
    };
    EXPECT_EQ(source.readings(), expected);
    // The readings reduce to three values for this fixture; the expected figures come from the
    // listed readings.
    EXPECT_EQ(source.read(), (Temperatures {30.5, 51.0, 36.0}));

    const QMap<QString, double> names = source.sensorNames();
    // Ten readings give nine names because "gas gauge battery" appears twice.
    EXPECT_EQ(names.size(), 9);
    EXPECT_EQ(names.value("gas gauge battery"), 31.1); // the larger of 29.94 and 31.06
    // sensorNames rounds to one decimal, as 45.26 becomes 45.3.
    EXPECT_EQ(names.value("PMU tdie1"), 45.3);
    EXPECT_EQ(names.value("NAND CH1 temp"), -1.0); // no range filter here
}

TEST(HIDTemperatureSource, TheSimulatedMacsSensorsAgreeWithItsBattery)
{
    const HIDTemperatureSource source {SystemRoot(test::sourcePath("Platform/SimulatedMac"))};
    EXPECT_EQ(source.read(), (Temperatures {30.5, 47.1, 34.1}));
}

TEST(HIDTemperatureSource, MatchesOnlyTemperatureSensorsAndSeesSensorsThatAppearLater)
{
    QTemporaryDir root;
    writeServices(root, {sensor("gas gauge battery", 30), sensor("gas gauge battery", 90, 0xFF08, 5),
                         sensor("NAND CH0 temp", 50, 0xFF00, 2)});
    const HIDTemperatureSource source {SystemRoot(root.path())};
    // The second sensor has another usage page and the third another usage, so only the first is
    // matched.
    EXPECT_EQ(source.readings(), (std::vector<SensorReading> {{"gas gauge battery", 30}}));

    writeServices(root, {sensor("gas gauge battery", 30), sensor("PMU tdie1", 48.0)});
    // The rewritten services show up through the same source, so sensors are looked up again at
    // each read.
    EXPECT_EQ(source.read(), (Temperatures {30.0, 48.0, std::nullopt}));
}

TEST(HIDTemperatureSource, WithoutClientEverythingIsAbsent)
{
    QTemporaryDir empty;
    struct Case {
        const char* name;
        HIDEventSystemLibrary library;
        int logLines;
    };
    // Three routes to having no client: no library under the root, a library missing its
    // functions, and an event system that creates no client; only the missing functions case logs.
    const Case cases[] = {
        {"library missing", HIDEventSystemLibrary::load(SystemRoot(empty.path())), 0},
        {"functions missing", {HIDEventSystemLibrary::Status::functionsMissing, nullptr}, 1},
        {"client not created", {HIDEventSystemLibrary::Status::loaded, std::make_shared<NoClients>()}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Collects log messages for this case alone, so the count below is per case.
        test::LogCapture log;
        const HIDTemperatureSource source(c.library);
        EXPECT_EQ(source.read(), Temperatures::unavailable());
        EXPECT_TRUE(source.readings().empty());
        EXPECT_TRUE(source.sensorNames().isEmpty());
        ASSERT_EQ(log.messages().size(), c.logLines);
        if (c.logLines == 1) {
            EXPECT_EQ(log.messages().front(),
                      "app.quillmere.Quillmere.hardware: HID temperature functions not found; temperatures unavailable");
        }
    }
}

TEST(HIDTemperatureSource, AServiceListThatCannotBeCopiedReadsAsNoSensors)
{
    QTemporaryDir root;
    writeServices(root, {sensor("PMU tdie1", 48.0)});
    const HIDTemperatureSource source {SystemRoot(root.path())};
    // The services file stops parsing after the source exists; the next reads give no sensors and
    // unavailable rather than an error.
    test::writeFile(root.filePath("hid/services.plist"), "garbage");
    EXPECT_TRUE(source.readings().empty());
    EXPECT_EQ(source.read(), Temperatures::unavailable());
}
} // namespace QUILLMERE_UNIT_ID
} // namespace
