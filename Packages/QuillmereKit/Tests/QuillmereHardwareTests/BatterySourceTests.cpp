/*
 * Checks IOKitBatterySource, which reads the AppleSmartBattery service from registry dumps kept as
 * property lists under ioreg/ in a system root and builds a BatteryReading from it. RegistryRoot
 * builds such roots in a temporary folder so each test writes only the dumps it needs.
 * batteryService lifts the battery's properties out of a fixture so a test can change a few keys
 * and dump them again. The tests cover golden readings, what counts as no battery, how
 * BatteryInstalled decides presence, errors passed through from the reading, and when the
 * adapter's port is looked up.
 */
#include "QuillmereHardware/HardwareError.h"
#include "QuillmereHardware/IOKitBatterySource.h"

#include "Platform/PropertyList/PropertyList.h"

#include "BatteryTestSupport.h"
#include "TestSupport/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace quillmere;

namespace {
namespace QUILLMERE_UNIT_ID {

namespace {

// A Mac's system root in a temporary folder, with registry dumps written into it.
class RegistryRoot {
public:
    // Each root starts with an empty SystemVersion.plist under the path a Mac keeps it at, and
    // with no dumps.
    RegistryRoot() { test::writeFile(m_folder.filePath("System/Library/CoreServices/SystemVersion.plist"), {}); }

    SystemRoot root() const { return SystemRoot(m_folder.path()); }

    void dump(const QString& className, const QVariantList& services)
    {
        // A later dump of the same class is written to the same file, which is how the ports test
        // puts a changed battery service over a copied fixture.
        test::writeFile(m_folder.filePath("ioreg/" + className + ".plist"),
                        PropertyList::serialize(services, PropertyList::Format::Xml));
    }

    // The dumps of a fixture root, copied so that a test can change some of them.
    void copyFixture(const QString& fixture)
    {
        // Only the fixture's ioreg files are copied, not the rest of its root.
        const QDir dumps(test::fixturePath(fixture + "/ioreg"));
        for (const QString& name : dumps.entryList(QDir::Files))
            test::writeFile(m_folder.filePath("ioreg/" + name), test::readFile(dumps.filePath(name)));
    }

private:
    QTemporaryDir m_folder;
};

QVariantMap batteryService(const QString& fixture)
{
    const auto dump = PropertyList::readFile(test::fixturePath(fixture + "/ioreg/AppleSmartBattery.plist"));
    // The dump is a list of services and the first one's properties are taken; an unreadable or
    // empty dump gives an empty map.
    return dump.value_or(QVariant()).toList().value(0).toMap();
}

} // namespace

TEST(IOKitBatterySource, GoldenReadingsFromRegistryDumps)
{
    struct Case {
        const char* root;
    };
    // A MacBook charging from a 96 W adapter on its first USB-C port (battery
    // figures of the newer layout, inside "BatteryData"); an older Mac on
    // battery (charge in mAh against a maximum in mAh, no telemetry).
    const Case cases[] = {{"BatteryPlugged96W"}, {"BatteryUnplugged"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.root);
        const IOKitBatterySource source {SystemRoot(test::fixturePath(c.root))};
        EXPECT_TRUE(source.isPresent());
        const BatteryReading reading = source.read();
        const nlohmann::ordered_json json = reading;
        // dump(2) writes no final newline while the stored file ends with one, hence the added
        // "\n".
        EXPECT_EQ(json.dump(2) + "\n",
                  test::readFile(test::fixturePath(QString(c.root) + "/expected-reading.json")).toStdString());
        // Decoding the golden JSON gives back the same reading, so every stored field survives the
        // round trip.
        EXPECT_EQ(json.get<BatteryReading>(), reading);
    }
}

TEST(IOKitBatterySource, MacWithoutBattery)
{
    RegistryRoot noDump;
    RegistryRoot unusable;
    // A dump whose only entry is a string rather than a dictionary, so the service has no
    // properties to read.
    unusable.dump("AppleSmartBattery", {QString("a service whose properties cannot be copied")});
    RegistryRoot noServices;
    noServices.dump("AppleSmartBattery", {});

    struct Case {
        const char* name;
        SystemRoot root;
    };
    // Each way of lacking a battery gives the same answer: isPresent is false, and read fails with
    // the no-battery text.
    const Case cases[] = {
        {"a desktop Mac: battery not installed", SystemRoot(test::fixturePath("BatteryNone"))},
        {"no battery dump", noDump.root()},
        {"no battery service", noServices.root()},
        {"a battery service without properties", unusable.root()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const IOKitBatterySource source(c.root);
        EXPECT_FALSE(source.isPresent());
        EXPECT_EQ(test::hardwareFailure([&] { source.read(); }), "This Mac has no battery");
    }
}

TEST(IOKitBatterySource, PresenceFollowsBatteryInstalled)
{
    struct Case {
        const char* name;
        QVariant installed;
        bool present;
    };
    // Only a missing key, true, or the number 1 count as present; false and text do not.
    const Case cases[] = {
        {"missing", QVariant(), true},
        {"true", true, true},
        {"the number 1", qint64(1), true},
        {"false", false, false},
        {"a text", QString("Yes"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QVariantMap service = batteryService("BatteryUnplugged");
        service.remove("BatteryInstalled");
        if (c.installed.isValid())
            service.insert("BatteryInstalled", c.installed);
        RegistryRoot registry;
        registry.dump("AppleSmartBattery", {service});
        EXPECT_EQ(IOKitBatterySource(registry.root()).isPresent(), c.present);
    }
}

TEST(IOKitBatterySource, ReadingErrorsReachTheCaller)
{
    struct Case {
        const char* name;
        QVariantMap changes;
        const char* removed;
        const char* text;
    };
    // The fixture battery has 147 cycles, so a charge of 150 against a maximum of 100 fails with
    // the reading's own range text; removing CycleCount is no error.
    const Case cases[] = {
        {"no cycle count is no error", {}, "CycleCount", ""},
        {"no charge", {}, "CurrentCapacity", "Invalid battery reading: no CurrentCapacity"},
        {"charge beyond its maximum", {{"MaxCapacity", 100}, {"CurrentCapacity", 150}}, "",
         "Invalid battery reading: charge 150 %, 147 cycles"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QVariantMap service = batteryService("BatteryPlugged96W");
        service.remove(c.removed);
        for (auto it = c.changes.cbegin(); it != c.changes.cend(); ++it)
            service.insert(it.key(), it.value());
        RegistryRoot registry;
        registry.dump("AppleSmartBattery", {service});
        EXPECT_EQ(test::hardwareFailure([&] { IOKitBatterySource(registry.root()).read(); }), c.text);
    }
}

TEST(IOKitBatterySource, PortsOnlyWhilePowerComesIn)
{
    // Unplugged, the adapter and the port are left out though both are in the registry.
    RegistryRoot unplugged;
    unplugged.copyFixture("BatteryPlugged96W");
    QVariantMap service = batteryService("BatteryPlugged96W");
    // ExternalConnected set to false is enough to drop power, even though the copied port dumps
    // are still there.
    service.insert("ExternalConnected", false);
    unplugged.dump("AppleSmartBattery", {service});
    const BatteryReading onBattery = IOKitBatterySource(unplugged.root()).read();
    EXPECT_FALSE(onBattery.isPluggedIn);
    EXPECT_EQ(onBattery.power, std::nullopt);

    // Plugged in without port services, the adapter has no port.
    RegistryRoot withoutPorts;
    // Without the fixture's other dumps only the battery service exists, so the adapter details
    // come through but no port is found.
    withoutPorts.dump("AppleSmartBattery", {batteryService("BatteryPlugged96W")});
    const BatteryReading plugged = IOKitBatterySource(withoutPorts.root()).read();
    ASSERT_TRUE(plugged.power.has_value());
    EXPECT_EQ(plugged.power->name, "96W USB-C Power Adapter");
    EXPECT_EQ(plugged.power->port, std::nullopt);
}
} // namespace QUILLMERE_UNIT_ID
} // namespace
