/*
 * Tests LiveCharge::read against system roots built in temporary directories. One helper lays out
 * kernel power-supply attribute files. The other writes a system version list and, optionally, a
 * power-source list. Each case table feeds a layout to read and compares the whole Reading, or its
 * absence. The last test reads a simulated Mac kept in the source tree.
 */
#include "Shared/LiveCharge.h"

#include "TestSupport/TestSupport.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>

using namespace quillmere;

namespace {
namespace QUILLMERE_UNIT_ID {

namespace {

using Reading = LiveCharge::Reading;

// A Linux machine whose power supplies are the given attribute files, keyed
// "BAT0/charge_now" and the like.
std::optional<Reading> readSupplies(const std::map<QString, QByteArray>& files)
{
    // The tree is removed when root goes out of scope, after read has returned, so each call
    // starts from an empty directory.
    QTemporaryDir root;
    // Every value is written with a trailing newline, so the reader is checked against
    // newline-terminated attribute files.
    for (const auto& [file, contents] : files)
        test::writeFile(root.filePath(QStringLiteral("sys/class/power_supply/") + file), contents + '\n');
    // Unlike readSourceList, no SystemVersion.plist is written here, and the cases expect the
    // kernel path.
    return LiveCharge::read(SystemRoot(root.path()));
}

// A Mac whose power-source list holds the given source descriptions, written
// as the inside of a property list's array.
std::optional<Reading> readSourceList(const QByteArray& sources)
{
    QTemporaryDir root;
    // The version file is written in every Mac case, even one with no list. This keeps the case
    // "no list at all" on the power-source path.
    test::writeFile(root.filePath(QStringLiteral("System/Library/CoreServices/SystemVersion.plist")),
                    "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>ProductVersion</key>"
                    "<string>26.7.2</string></dict></plist>");
    // A null array writes no list file, while an empty one writes an empty array. The cases "no
    // list at all" and "an empty list" depend on this difference.
    if (!sources.isNull())
        test::writeFile(root.filePath(QStringLiteral("pmset/powersources.plist")),
                        "<?xml version=\"1.0\"?><plist version=\"1.0\"><array>" + sources + "</array></plist>");
    return LiveCharge::read(SystemRoot(root.path()));
}

// A null current, maximum or state leaves that key out. The capacities are passed as whole value
// elements, so a case can give a real instead of an integer.
QByteArray source(const char* type, const char* current, const char* maximum, const char* state = nullptr)
{
    QByteArray description = QByteArray("<dict><key>Type</key><string>") + type + "</string>";
    if (current)
        description += QByteArray("<key>Current Capacity</key>") + current;
    if (maximum)
        description += QByteArray("<key>Max Capacity</key>") + maximum;
    if (state)
        description += QByteArray("<key>Power Source State</key><string>") + state + "</string>";
    return description + "</dict>";
}

} // namespace

// Expected percents follow readingOf: 2000 of 3000 is 66.67, which rounds to 67, and 1000 of 8000
// is 12.5, which rounds half away from zero to 13.
TEST(LiveCharge, ReadsTheFirstLaptopBatteryOfTheKernel)
{
    struct Case {
        const char* name;
        std::map<QString, QByteArray> files;
        std::optional<Reading> expected;
    };
    // The cases also show which supplies are passed over: a battery whose scope is Device, a pack
    // whose full charge is 0, and a USB supply that is online but not of type Mains.
    const Case cases[] = {
        {"two thirds", {{"BAT0/type", "Battery"}, {"BAT0/charge_now", "2000"}, {"BAT0/charge_full", "3000"}},
         Reading {67, false}},
        {"an eighth rounds up",
         {{"BAT0/type", "Battery"}, {"BAT0/energy_now", "1000"}, {"BAT0/energy_full", "8000"}}, Reading {13, false}},
        {"a mouse's battery comes first and is ignored",
         {{"hid-mouse/type", "Battery"}, {"hid-mouse/scope", "Device"}, {"hid-mouse/charge_now", "1"},
          {"hid-mouse/charge_full", "10"}, {"BAT0/type", "Battery"}, {"BAT0/charge_now", "2000"},
          {"BAT0/charge_full", "3000"}},
         Reading {67, false}},
        {"a pack without a full charge is skipped for the next",
         {{"BAT0/type", "Battery"}, {"BAT0/charge_now", "5"}, {"BAT0/charge_full", "0"}, {"BAT1/type", "Battery"},
          {"BAT1/charge_now", "500"}, {"BAT1/charge_full", "1000"}},
         Reading {50, false}},
        {"online mains", {{"AC/type", "Mains"}, {"AC/online", "1"}, {"BAT0/type", "Battery"},
                          {"BAT0/charge_now", "1000"}, {"BAT0/charge_full", "1000"}}, Reading {100, true}},
        {"offline mains", {{"AC/type", "Mains"}, {"AC/online", "0"}, {"BAT0/type", "Battery"},
                           {"BAT0/charge_now", "990"}, {"BAT0/charge_full", "1000"}}, Reading {99, false}},
        {"an online USB port is no adapter",
         {{"ucsi-source-psy-USBC000:001/type", "USB"}, {"ucsi-source-psy-USBC000:001/online", "1"},
          {"BAT0/type", "Battery"}, {"BAT0/charge_now", "990"}, {"BAT0/charge_full", "1000"}},
         Reading {99, false}},
        {"no remaining charge file", {{"BAT0/type", "Battery"}, {"BAT0/charge_full", "3000"}}, std::nullopt},
        {"no full charge file", {{"BAT0/type", "Battery"}, {"BAT0/charge_now", "3000"}}, std::nullopt},
        {"garbage in the remaining charge",
         {{"BAT0/type", "Battery"}, {"BAT0/charge_now", "lots"}, {"BAT0/charge_full", "3000"}}, std::nullopt},
        {"only a device's battery",
         {{"hid-mouse/type", "Battery"}, {"hid-mouse/scope", "Device"}, {"hid-mouse/charge_now", "1"},
          {"hid-mouse/charge_full", "10"}},
         std::nullopt},
        {"no supplies at all", {}, std::nullopt},
    };
    for (const Case& c : cases) {
        // SCOPED_TRACE names the case, because every failure in the loop reports the same line.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(readSupplies(c.files), c.expected);
    }
}

// The Mac list gets the same checks. The case "not clamped" shows that 105 of 100 comes back as
// 105.
TEST(LiveCharge, ReadsTheFirstInternalBatteryOfAMacsPowerSourceList)
{
    // Placed before a battery, this UPS on AC power shows that another source's state is never
    // taken for the battery's: that case expects plugged false.
    const QByteArray ups = source("UPS", "<integer>10</integer>", "<integer>100</integer>", "AC Power");
    struct Case {
        const char* name;
        QByteArray sources;
        std::optional<Reading> expected;
    };
    // In the zero-maximum case the second battery is read: 30 of 60 is 50, plugged from its own
    // "AC Power" state.
    const Case cases[] = {
        {"half", source("InternalBattery", "<integer>50</integer>", "<integer>100</integer>", "Battery Power"),
         Reading {50, false}},
        {"two thirds on the adapter", source("InternalBattery", "<integer>2</integer>", "<integer>3</integer>", "AC Power"),
         Reading {67, true}},
        {"an eighth rounds up", source("InternalBattery", "<integer>1</integer>", "<integer>8</integer>"),
         Reading {13, false}},
        {"not clamped", source("InternalBattery", "<integer>105</integer>", "<integer>100</integer>"),
         Reading {105, false}},
        {"another kind first", ups + source("InternalBattery", "<integer>64</integer>", "<integer>100</integer>"),
         Reading {64, false}},
        {"a zero maximum is skipped for the next battery",
         source("InternalBattery", "<integer>5</integer>", "<integer>0</integer>")
             + source("InternalBattery", "<integer>30</integer>", "<integer>60</integer>", "AC Power"),
         Reading {50, true}},
        {"only a zero maximum", source("InternalBattery", "<integer>5</integer>", "<integer>0</integer>"), std::nullopt},
        {"a capacity that is no integer", source("InternalBattery", "<real>50</real>", "<integer>100</integer>"),
         std::nullopt},
        {"no current capacity", source("InternalBattery", nullptr, "<integer>100</integer>"), std::nullopt},
        {"a description that is no dictionary",
         "<string>InternalBattery</string>"
             + source("InternalBattery", "<integer>70</integer>", "<integer>100</integer>"),
         Reading {70, false}},
        {"only another kind", ups, std::nullopt},
        {"an empty list (a Mac without a battery)", "", std::nullopt},
        {"no list at all", QByteArray(), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(readSourceList(c.sources), c.expected);
    }
}

// Reads a fixture tree in the source folder, whose list is expected to give 64 percent on battery.
TEST(LiveCharge, TheSimulatedMacIsOnBatteryAt64Percent)
{
    EXPECT_EQ(LiveCharge::read(SystemRoot(test::sourcePath(QStringLiteral("Platform/SimulatedMac")))),
              (Reading {64, false}));
}
} // namespace QUILLMERE_UNIT_ID
} // namespace
