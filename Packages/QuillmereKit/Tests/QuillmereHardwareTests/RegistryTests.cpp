/*
 * Checks Registry, which reads service dumps from ioreg/<name>.plist under a system root, and
 * Sysctl, which reads names from the same root's sysctl folder. The fixture folder serves as the
 * root, and temporary folders supply missing, empty, malformed, single-dictionary,
 * outside-the-folder and binary dumps. services returns each usable service's properties without
 * its children, and firstService looks only at the first service. children gathers each service's
 * children in order. creators reduces a children list to its IOUserClientCreator texts for
 * comparison.
 */
#include "QuillmereHardware/Registry.h"
#include "QuillmereHardware/Sysctl.h"

#include "Platform/PropertyList/PropertyList.h"

#include "TestSupport/TestSupport.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace quillmere;

namespace {
namespace QUILLMERE_UNIT_ID {

namespace {

// The fixture folder is a Mac's system root of its own: ioreg/ and sysctl/ in it.
const SystemRoot fixtureRoot {test::fixturePath("")};

QStringList creators(const std::vector<PropertyDictionary>& entries)
{
    QStringList result;
    for (const auto& entry : entries)
        result << entry.text("IOUserClientCreator");
    return result;
}

} // namespace

TEST(Registry, ServicesLeaveOutUnusableOnesAndKeepTheOthers)
{
    const Registry registry(fixtureRoot);
    // The battery dump holds more than one entry, but only one is usable. services keeps that one
    // and drops the rest.
    const auto batteries = registry.services("AppleSmartBattery");
    ASSERT_EQ(batteries.size(), 1u);
    const PropertyDictionary& battery = batteries.front();
    EXPECT_EQ(battery.integer("Amperage"), -2335);
    EXPECT_EQ(battery.string("DeviceName"), QString("bq40z651"));
    EXPECT_TRUE(battery.boolean("BatteryInstalled"));
    EXPECT_FALSE(battery.boolean("ExternalConnected"));
    EXPECT_EQ(battery.dictionary("AdapterDetails").integer("FamilyCode"), 0);
    // The children are the registry's structure, not one of the service's properties.
    EXPECT_FALSE(battery.values().contains("IORegistryEntryChildren"));

    const auto accelerators = registry.services("IOAccelerator");
    // The third accelerator's children are not a list, yet its own properties are still returned.
    ASSERT_EQ(accelerators.size(), 3u);
    EXPECT_EQ(accelerators[0].dictionary("PerformanceStatistics").integer("Device Utilization %"), 7);
    EXPECT_EQ(accelerators[2].text("IORegistryEntryName"), "AGXAcceleratorG15X-broken-children");
}

TEST(Registry, FirstServiceIsAbsentWhenItsPropertiesAreUnusable)
{
    const Registry registry(fixtureRoot);
    // The first battery entry is the unusable one, so firstService gives nullopt even though
    // services found a usable battery further on.
    EXPECT_EQ(registry.firstService("AppleSmartBattery"), std::nullopt);
    const auto accelerator = registry.firstService("IOAccelerator");
    ASSERT_TRUE(accelerator.has_value());
    // This ID is beyond 32 bits and still comes back whole through integer().
    EXPECT_EQ(accelerator->integer("IORegistryEntryID"), 4294968715);
}

TEST(Registry, ChildrenComeServiceByServiceInIterationOrder)
{
    const Registry registry(fixtureRoot);
    // The unusable child is left out, the grandchild is not a child, and the
    // service whose children are no list contributes nothing.
    EXPECT_EQ(creators(registry.children("IOAccelerator")),
              QStringList({"pid 402, WindowServer", "pid 1187, Safari Graphics and Media", "pid 733, Finder"}));
    const auto first = registry.children("IOAccelerator").front();
    // Arrays of dictionaries nested in a child are reached through array() and then integer().
    ASSERT_EQ(first.array("AppUsage").size(), 1u);
    EXPECT_EQ(first.array("AppUsage")[0].integer("accumulatedGPUTime"), 918273645);
    EXPECT_TRUE(registry.children("AppleSmartBattery").empty());
}

TEST(Registry, MissingOrUnreadableDumpsHaveNoServices)
{
    QTemporaryDir root;
    // Each file fails in a different way: empty, not a property list, a dictionary where a list of
    // services is needed, and a valid list placed outside ioreg/.
    test::writeFile(root.filePath("ioreg/Empty.plist"), "");
    test::writeFile(root.filePath("ioreg/Garbage.plist"), "not a property list");
    test::writeFile(root.filePath("ioreg/Single.plist"),
                    PropertyList::serialize(QVariantMap {{"IOClass", "X"}}, PropertyList::Format::Xml));
    test::writeFile(root.filePath("Outside.plist"),
                    PropertyList::serialize(QVariantList {QVariantMap {{"IOClass", "X"}}}, PropertyList::Format::Xml));
    const Registry registry {SystemRoot(root.path())};
    // "../Outside", "" and "." give nothing, so no name reaches Outside.plist or the folder
    // itself.
    for (const char* name : {"Missing", "Empty", "Garbage", "Single", "../Outside", "", "."}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(registry.services(name).empty());
        EXPECT_TRUE(registry.children(name).empty());
        EXPECT_EQ(registry.firstService(name), std::nullopt);
    }
}

TEST(Registry, BinaryAndXmlDumpsReadTheSame)
{
    QTemporaryDir root;
    test::writeFile(root.filePath("System/Library/CoreServices/SystemVersion.plist"), {});
    for (const char* name : {"IOAccelerator", "AppleSmartBattery"}) {
        const auto dump = PropertyList::readFile(test::fixturePath(QString("ioreg/%1.plist").arg(name)));
        ASSERT_TRUE(dump.has_value());
        const QByteArray binary = PropertyList::serialize(*dump, PropertyList::Format::Binary);
        // bplist00 opens every binary property list. Checking it ensures the comparison really
        // covers the binary form.
        ASSERT_TRUE(binary.startsWith("bplist00"));
        test::writeFile(root.filePath(QString("ioreg/%1.plist").arg(name)), binary);
    }
    const Registry xml(fixtureRoot);
    const Registry binary {SystemRoot(root.path())};
    for (const char* name : {"IOAccelerator", "AppleSmartBattery"}) {
        SCOPED_TRACE(name);
        // Without this check, two empty results would compare equal and prove nothing.
        EXPECT_FALSE(xml.services(name).empty());
        EXPECT_EQ(binary.services(name), xml.services(name));
        EXPECT_EQ(binary.children(name), xml.children(name));
    }
}

TEST(Sysctl, ReadsIntegerAndTextNames)
{
    const Sysctl sysctl(fixtureRoot);
    struct IntegerCase {
        const char* name;
        std::optional<std::int64_t> expected;
    };
    // integer() gives nullopt for a value beyond 32 bits, for names holding text, for unknown
    // names, for the bare prefix "hw" and for an empty name. A negative value reads as it is.
    const IntegerCase integers[] = {
        {"hw.optional.arm64", 1},
        {"hw.nperflevels", 2},
        {"kern.osrevision", -199506},
        {"hw.memsize", std::nullopt}, // beyond 32 bits
        {"hw.model", std::nullopt},
        {"kern.boottime", std::nullopt},
        {"kern.hostname", std::nullopt},
        {"hw.unknown", std::nullopt},
        {"hw", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : integers) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(sysctl.integer(c.name), c.expected);
    }

    struct StringCase {
        const char* name;
        std::optional<QString> expected;
    };
    // string() also returns a number as text, as with hw.nperflevels. It gives an empty text for
    // kern.hostname but nullopt for names with no entry.
    const StringCase strings[] = {
        {"hw.model", QString("Mac15,12")}, // the first of two lines
        {"machdep.cpu.brand_string", QString("Apple M3")},
        {"hw.perflevel1.name", QString("Efficiency")},
        {"machdep.cpu.features", QString("FPU VME")},
        {"kern.hostname", QString("")},
        {"hw.nperflevels", QString("2")},
        {"hw.unknown", std::nullopt},
        {"hw.perflevel0", std::nullopt},
    };
    for (const auto& c : strings) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(sysctl.string(c.name), c.expected);
    }
}

TEST(Sysctl, NothingWithoutTheNamesFile)
{
    QTemporaryDir root;
    const Sysctl sysctl {SystemRoot(root.path())};
    // Without the names file, every lookup of either kind is nullopt.
    EXPECT_EQ(sysctl.integer("hw.optional.arm64"), std::nullopt);
    EXPECT_EQ(sysctl.string("hw.model"), std::nullopt);
}
} // namespace QUILLMERE_UNIT_ID
} // namespace
