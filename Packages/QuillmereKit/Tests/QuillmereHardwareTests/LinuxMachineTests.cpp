// The readers on a Linux machine: a fake one built under a system root the way
// the kernel lays out its device tree (class folders of links into
// "sys/devices"), and the machine these tests run on.

#include "QuillmereHardware/DiagnosticsReport.h"
#include "QuillmereHardware/HIDTemperatureSource.h"
#include "QuillmereHardware/Hardware.h"
#include "QuillmereHardware/HardwareProfile.h"
#include "QuillmereHardware/HardwareSnapshot.h"
#include "QuillmereHardware/MacName.h"
#include "QuillmereHardware/SMCFans.h"
#include "QuillmereHardware/SystemStatsReader.h"

#include "Platform/Notify/DBusNotificationCenter.h"

#include "TestSupport/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>

using namespace quillmere;

namespace {
namespace QUILLMERE_UNIT_ID {

namespace {

// A laptop: a four-core processor with its package sensor, an NVMe drive, a
// battery with a temperature sensor, two fans (one driver of the older layout
// whose files sit in its "device" folder), its maker's tables, and an NVMe
// disk with two partitions under an encrypted volume, a USB disk and a loop
// device.
class LinuxLaptop {
public:
    static constexpr std::uint64_t nvmeSectorsRead = 1'000'000;
    static constexpr std::uint64_t nvmeSectorsWritten = 500'000;
    static constexpr std::uint64_t usbSectorsRead = 2048;
    static constexpr std::uint64_t usbSectorsWritten = 8;
    static constexpr std::uint64_t networkReceived = 4'000'000;
    static constexpr std::uint64_t networkSent = 300'000;

    LinuxLaptop()
    {
        hwmon(0, "devices/virtual/thermal/thermal_zone0/hwmon0", "acpitz", {{1, "", "27800"}});
        hwmon(1, "devices/platform/coretemp.0/hwmon/hwmon1", "coretemp",
              {{1, "Package id 0", "51000"}, {2, "Core 0", "49000"}, {3, "Core 1", "53000"}});
        hwmon(2, "devices/pci0000:00/0000:00:06.0/nvme/nvme0/hwmon2", "nvme",
              {{1, "Composite", "38850"}, {2, "Sensor 1", "38850"}, {3, "Sensor 2", "41850"}});
        hwmon(3, "devices/LNXSYSTM:00/PNP0C0A:00/power_supply/BAT0/hwmon3", "BAT0", {{1, "temp", "30200"}});
        hwmon(4, "devices/platform/thinkpad_hwmon/hwmon/hwmon4", "thinkpad", {});
        write("devices/platform/thinkpad_hwmon/hwmon/hwmon4/fan1_input", "2650\n");
        // The older layout: the channel files, and the name, in "device".
        hwmon(5, "devices/platform/legacy_fan/hwmon/hwmon5", nullptr, {});
        link("devices/platform/legacy_fan/hwmon/hwmon5/device", "devices/platform/legacy_fan");
        write("devices/platform/legacy_fan/name", "legacyfan\n");
        write("devices/platform/legacy_fan/fan1_input", "1800\n");
        write("devices/platform/legacy_fan/fan1_min", "1000\n");
        write("devices/platform/legacy_fan/fan1_max", "5000\n");

        write("devices/virtual/dmi/id/sys_vendor", "LENOVO\n");
        write("devices/virtual/dmi/id/product_name", "20XW0055US\n");
        write("devices/virtual/dmi/id/product_version", "ThinkPad X1 Carbon Gen 9\n");
        link("class/dmi/id", "devices/virtual/dmi/id");

        test::writeFile(folder.filePath("proc/cpuinfo"),
                        "processor\t: 0\nvendor_id\t: GenuineIntel\nmodel name\t: " + chip.toUtf8()
                            + "\nflags\t\t: fpu vme\n\nprocessor\t: 1\nvendor_id\t: GenuineIntel\nmodel name\t: "
                            + chip.toUtf8() + "\n");

        test::writeFile(folder.filePath("proc/diskstats"),
                        diskLine(259, 0, "nvme0n1", nvmeSectorsRead, nvmeSectorsWritten)
                            + diskLine(259, 1, "nvme0n1p1", 4000, 100) + diskLine(259, 2, "nvme0n1p2", 990'000, 499'000)
                            + diskLine(254, 0, "dm-0", 980'000, 498'000) + diskLine(7, 0, "loop0", 7000, 0)
                            + diskLine(8, 0, "sda", usbSectorsRead, usbSectorsWritten));
        block("nvme0n1", "devices/pci0000:00/0000:00:06.0/nvme/nvme0/nvme0n1");
        block("sda", "devices/pci0000:00/0000:00:14.0/usb2/2-1/host0/target0:0:0/0:0:0:0/block/sda");
        block("dm-0", "devices/virtual/block/dm-0");
        block("loop0", "devices/virtual/block/loop0");

        test::writeFile(folder.filePath("proc/net/dev"),
                        "Inter-|   Receive                                                |  Transmit\n"
                        " face |bytes    packets errs drop fifo frame compressed multicast|bytes    packets errs drop fifo colls carrier compressed\n"
                        "  wlp0s20f3: " + QByteArray::number(networkReceived) + " 40 0 0 0 0 0 0 "
                            + QByteArray::number(networkSent) + " 3 0 0 0 0 0 0\n");
    }

    SystemRoot root() const { return SystemRoot(folder.path()); }
    QString sys(const QString& relative) const { return folder.filePath("sys/" + relative); }

    void remove(const QString& relative) const
    {
        const QString path = folder.filePath(relative);
        ASSERT_TRUE(QFileInfo(path).isSymLink() || QFileInfo(path).isFile() ? QFile::remove(path)
                                                                            : QDir(path).removeRecursively())
            << relative.toStdString();
    }

    const QString chip = QStringLiteral("11th Gen Intel(R) Core(TM) i7-1165G7 @ 2.80GHz");
    QTemporaryDir folder;

private:
    struct Channel {
        int number;
        const char* label; // empty: none
        const char* input;
    };

    static QByteArray diskLine(int major, int minor, const char* name, std::uint64_t read, std::uint64_t written)
    {
        // major minor name, then reads, merged, sectors, time, writes, merged,
        // sectors, time, and the counters of newer kernels.
        return QByteArray::number(major) + ' ' + QByteArray::number(minor) + ' ' + name + " 100 5 "
            + QByteArray::number(read) + " 40 200 9 " + QByteArray::number(written) + " 80 0 120 120 0 0 0 0 3 1\n";
    }

    void write(const QString& relative, const QByteArray& contents) const { test::writeFile(sys(relative), contents); }

    void link(const QString& relative, const QString& target) const
    {
        QDir().mkpath(QFileInfo(sys(relative)).absolutePath());
        ASSERT_TRUE(QFile::link(sys(target), sys(relative))) << relative.toStdString();
    }

    void hwmon(int number, const QString& device, const char* name, const std::vector<Channel>& channels) const
    {
        QDir().mkpath(sys(device));
        if (name)
            write(device + "/name", QByteArray(name) + '\n');
        for (const Channel& channel : channels) {
            const QString stem = device + "/temp" + QString::number(channel.number);
            write(stem + "_input", QByteArray(channel.input) + '\n');
            if (*channel.label)
                write(stem + "_label", QByteArray(channel.label) + '\n');
        }
        link("class/hwmon/hwmon" + QString::number(number), device);
    }

    void block(const QString& name, const QString& device) const
    {
        QDir().mkpath(sys(device));
        link("block/" + name, device);
    }
};

std::shared_ptr<NotificationCenter> notifications(const SystemRoot& root)
{
    return std::make_shared<DBusNotificationCenter>(root, QDBusConnection(QString()));
}

SystemStats statsOf(const SystemRoot& root)
{
    auto sources = SystemStatsReader::Sources::of(root);
    sources.notifications = notifications(root);
    return SystemStatsReader(sources).read();
}

// The byte counters that the machine's figures print, by name.
std::string totalsKeys(const SystemRoot& root)
{
    const std::optional<SystemStats::Totals> totals = statsOf(root).totals;
    if (!totals)
        return "no totals";
    const nlohmann::json printed = *totals;
    std::string keys;
    for (const auto& [key, value] : printed.items())
        keys += (keys.empty() ? "" : " ") + key;
    return keys;
}

} // namespace

TEST(LinuxMachine, TheReadersFindEveryFigureOfTheLaptop)
{
    const LinuxLaptop laptop;
    ASSERT_FALSE(laptop.root().isMac());

    // The package sensor stands for the chip, though a core runs hotter; the
    // drive's hottest sensor for the SSD (41.85 rounds away from zero).
    const HIDTemperatureSource temperatures(laptop.root());
    EXPECT_EQ(temperatures.read(), (Temperatures {30.2, 51.0, 41.9}));
    EXPECT_EQ(temperatures.sensorNames().value("coretemp Package id 0"), 51.0);
    EXPECT_EQ(temperatures.sensorNames().value("acpitz temp1"), 27.8); // a channel without a label

    SMCFans fans(laptop.root());
    EXPECT_EQ(fans.read(), (std::vector<SystemStats::Fan> {{2650, 0, 0}, {1800, 1000, 5000}}));

    const SystemStats stats = statsOf(laptop.root());
    EXPECT_EQ(stats.thermal, (SystemStats::Thermal {30.2, 41.9, 51.0, 51.0, 51.0, 1, std::nullopt}));
    EXPECT_EQ(stats.fans.size(), 2u);
    ASSERT_TRUE(stats.totals.has_value());
    // Only the two whole disks of their own count, in sectors of 512 bytes.
    EXPECT_EQ(stats.totals->diskRead, (LinuxLaptop::nvmeSectorsRead + LinuxLaptop::usbSectorsRead) * 512);
    EXPECT_EQ(stats.totals->diskWritten, (LinuxLaptop::nvmeSectorsWritten + LinuxLaptop::usbSectorsWritten) * 512);
    EXPECT_EQ(stats.totals->networkIn, LinuxLaptop::networkReceived);
    EXPECT_EQ(stats.totals->networkOut, LinuxLaptop::networkSent);

    const Hardware hardware = Hardware::live(laptop.root(), notifications(laptop.root()));
    const HardwareProfile profile = HardwareProfile::detect(hardware, laptop.root());
    EXPECT_EQ(profile.model, "20XW0055US");
    EXPECT_EQ(profile.chip, laptop.chip);
    EXPECT_FALSE(profile.isAppleSilicon);
    EXPECT_TRUE(profile.hasChipTemperature);
    EXPECT_TRUE(profile.hasBatteryTemperature);
    EXPECT_EQ(MacName::current(laptop.root()), "ThinkPad X1 Carbon Gen 9");
    // Linux keeps no power-management root domain to tell a dark wake by: a
    // machine that cannot tell counts as fully awake.
    EXPECT_TRUE(hardware.system->read().hasGraphics);

    const DiagnosticsReport report = DiagnosticsReport::capture(hardware, "1.0 (1)", laptop.root());
    EXPECT_EQ(report.profile, profile);
    EXPECT_EQ(report.temperatures, (Temperatures {30.2, 51.0, 41.9}));
    EXPECT_EQ(report.sensors.at("nvme Sensor 2"), 41.9);
    const auto document = nlohmann::json::parse(report.encoded().toStdString());
    EXPECT_FALSE(document.contains("thermalPressure")); // nobody measured it

    // The machine now, as the agent's reading mode prints it, with its byte counters.
    const HardwareSnapshot snapshot = HardwareSnapshot::capture(hardware, 8, laptop.root());
    EXPECT_EQ(snapshot.totals, *stats.totals);
    const auto printed = nlohmann::json::parse(snapshot.encoded().toStdString());
    EXPECT_EQ(printed["totals"]["diskRead"], *stats.totals->diskRead);
}

TEST(LinuxMachine, WhatCannotBeReadIsAbsentNeverZero)
{
    struct Case {
        const char* removed;
        std::function<void(const LinuxLaptop&)> check;
    };
    const Case cases[] = {
        {"sys/class/hwmon",
         [](const LinuxLaptop& laptop) {
             EXPECT_EQ(HIDTemperatureSource(laptop.root()).read(), Temperatures::unavailable());
             EXPECT_TRUE(SMCFans(laptop.root()).read().empty());
             const SystemStats stats = statsOf(laptop.root());
             EXPECT_EQ(stats.thermal, SystemStats::Thermal {});
             EXPECT_TRUE(stats.fans.empty());
         }},
        // Without the package sensor the cores stand for the chip.
        {"sys/devices/platform/coretemp.0/hwmon/hwmon1/temp1_input",
         [](const LinuxLaptop& laptop) { EXPECT_EQ(HIDTemperatureSource(laptop.root()).read().chip, 53.0); }},
        {"sys/devices/platform/legacy_fan/fan1_max",
         [](const LinuxLaptop& laptop) {
             EXPECT_EQ(SMCFans(laptop.root()).read(), (std::vector<SystemStats::Fan> {{2650, 0, 0}, {1800, 1000, 0}}));
         }},
        {"proc/diskstats",
         [](const LinuxLaptop& laptop) { EXPECT_EQ(totalsKeys(laptop.root()), "networkIn networkOut"); }},
        {"proc/net/dev",
         [](const LinuxLaptop& laptop) { EXPECT_EQ(totalsKeys(laptop.root()), "diskRead diskWritten"); }},
        // Without the device tree's block folder a partition cannot be told from a disk.
        {"sys/block", [](const LinuxLaptop& laptop) { EXPECT_FALSE(statsOf(laptop.root()).totals->diskRead); }},
        {"sys/class/dmi",
         [](const LinuxLaptop& laptop) {
             const Hardware hardware = Hardware::live(laptop.root(), notifications(laptop.root()));
             EXPECT_EQ(HardwareProfile::detect(hardware, laptop.root()).model, "");
             EXPECT_EQ(MacName::current(laptop.root()), "Linux");
         }},
        {"proc/cpuinfo",
         [](const LinuxLaptop& laptop) {
             const Hardware hardware = Hardware::live(laptop.root(), notifications(laptop.root()));
             EXPECT_EQ(HardwareProfile::detect(hardware, laptop.root()).chip, "");
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.removed);
        const LinuxLaptop laptop;
        laptop.remove(c.removed);
        c.check(laptop);
    }
}

TEST(LinuxMachine, ThisMachineShowsItsOwnChipAndDisksAndNoThermalPressure)
{
    const SystemRoot root("/");
    ASSERT_FALSE(root.isMac());
    const Hardware hardware = Hardware::live(root, notifications(root));
    const DiagnosticsReport report = DiagnosticsReport::capture(hardware, "1.0 (1)", root);
    EXPECT_FALSE(report.thermalPressure.has_value());

    QFile cpuinfo("/proc/cpuinfo");
    if (cpuinfo.open(QIODevice::ReadOnly) && cpuinfo.readAll().contains("model name")) {
        EXPECT_FALSE(report.profile.chip.isEmpty());
    }
    // The firmware's product name, or nothing; never a Mac's fallback.
    QFile product("/sys/class/dmi/id/product_name");
    if (product.open(QIODevice::ReadOnly)) {
        EXPECT_TRUE(report.profile.model.isEmpty() || report.profile.model == product.readAll().trimmed());
    } else {
        EXPECT_EQ(report.profile.model, "");
    }

    // A disk of its own (not a loop device or a volume over another disk) has
    // been read from since the machine booted.
    const QDir block("/sys/block");
    const QStringList devices = block.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
    if (!QFileInfo::exists("/proc/diskstats")
        || std::none_of(devices.cbegin(), devices.cend(), [&](const QString& device) {
               return !QFileInfo(block.filePath(device)).canonicalFilePath().contains("/devices/virtual/");
           }))
        GTEST_SKIP() << "no disk here";
    const SystemStats stats = statsOf(root);
    ASSERT_TRUE(stats.totals.has_value());
    EXPECT_GT(stats.totals->diskRead.value_or(0), 0u);
}
} // namespace QUILLMERE_UNIT_ID
} // namespace
