// The stand-ins that read a Linux machine's device tree ("sys") and its
// processor and disk statistics ("proc").

#include "Platform/HostStatistics/DiskStatistics.h"
#include "Platform/Hwmon/HwmonDevices.h"
#include "Platform/Hwmon/HwmonEventSystem.h"
#include "Platform/MachineFacts/LinuxMachineFacts.h"
#include "Platform/SystemRoot/SysfsPath.h"

#include "TestSupport/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>

using namespace quillmere;

namespace {
namespace QUILLMERE_UNIT_ID {

namespace {

// A system root beside a folder outside it, both in one temporary folder.
class Tree {
public:
    // The device-tree folder is made up front so the root looks like a machine's even in cases
    // that write nothing under it.
    Tree() { QDir(m_folder.path()).mkpath("root/sys"); }

    // Each call builds a new SystemRoot over the "root" subfolder, so absolute paths such as
    // "/sys/class/hwmon" given to the code under test are looked up below it.
    SystemRoot root() const { return SystemRoot(m_folder.filePath("root")); }
    QString inRoot(const QString& relative) const { return m_folder.filePath("root/" + relative); }
    // "outside" is a sibling of "root" in the same temporary folder, so a link into it leaves the
    // system root while still being cleaned up with the tree.
    QString outside(const QString& relative) const { return m_folder.filePath("outside/" + relative); }

    void write(const QString& relative, const QByteArray& contents) const { test::writeFile(inRoot(relative), contents); }
    // A link at relative (in the root) to target (a full path).
    void link(const QString& relative, const QString& target) const
    {
        // QFile::link fails when the link's folder does not exist yet, so the parents are made
        // first.
        QDir().mkpath(QFileInfo(inRoot(relative)).absolutePath());
        // An ASSERT inside a helper returns only from this helper, not from the calling test,
        // though the failure is still recorded.
        ASSERT_TRUE(QFile::link(target, inRoot(relative)));
    }

private:
    // QTemporaryDir deletes everything under it, both the root and the outside folder, when the
    // Tree is destroyed.
    QTemporaryDir m_folder;
};

} // namespace

// Of the three links, only hwmon0 stays under the root's sys/devices. hwmon1 escapes the root
// entirely, and hwmon2 stays in the root but lands in proc. The last case reaches an existing file
// by climbing out of sys with "..", and it is still refused.
TEST(SysfsPath, ResolvesLinksOnlyWithinTheDeviceTree)
{
    Tree tree;
    QDir().mkpath(tree.inRoot("sys/devices/platform/coretemp.0"));
    QDir().mkpath(tree.outside("etc"));
    tree.link("sys/class/hwmon/hwmon0", tree.inRoot("sys/devices/platform/coretemp.0"));
    tree.link("sys/class/hwmon/hwmon1", tree.outside("etc"));
    tree.write("proc/cpuinfo", "model name: x\n");
    tree.link("sys/class/hwmon/hwmon2", tree.inRoot("proc"));

    struct Case {
        const char* path;
        std::optional<QString> resolved;
    };
    // The expected path is canonical, so the comparison holds even when the temporary folder's own
    // path passes through a link.
    const Case cases[] = {
        {"/sys/class/hwmon/hwmon0", QFileInfo(tree.inRoot("sys/devices/platform/coretemp.0")).canonicalFilePath()},
        {"/sys/class/hwmon/hwmon1", std::nullopt}, // out of the root
        {"/sys/class/hwmon/hwmon2", std::nullopt}, // in the root, but out of its device tree
        {"/sys/class/hwmon/hwmon9", std::nullopt},
        {"/sys/../proc/cpuinfo", std::nullopt},
    };
    for (const auto& c : cases) {
        // SCOPED_TRACE tags any failure with the path of the case that failed.
        SCOPED_TRACE(c.path);
        EXPECT_EQ(SysfsPath::resolved(tree.root(), c.path), c.resolved);
    }
}

// Devices come in numeric order: hwmon2 before hwmon10, although hwmon10 sorts first as text.
// Channels within a device go by number (temp1 before temp3), whatever order the files were
// written in. hwmon3 (no name), hwmon4 (linked outside the root) and temp2 (a crit file but no
// input) add nothing.
TEST(HwmonDevices, ReadsNamedDevicesInsideTheDeviceTreeInTheirOrder)
{
    Tree tree;
    tree.write("sys/class/hwmon/hwmon10/name", "nvme\n");
    tree.write("sys/class/hwmon/hwmon10/temp1_input", "-5000\n");
    tree.write("sys/class/hwmon/hwmon2/name", "k10temp\n");
    tree.write("sys/class/hwmon/hwmon2/temp3_input", "60125\n");
    tree.write("sys/class/hwmon/hwmon2/temp3_label", "Tccd1\n");
    tree.write("sys/class/hwmon/hwmon2/temp1_input", "61000\n");
    tree.write("sys/class/hwmon/hwmon2/temp1_label", "Tctl\n");
    tree.write("sys/class/hwmon/hwmon2/temp2_crit", "100000\n"); // no input: no channel
    tree.write("sys/class/hwmon/hwmon3/temp1_input", "40000\n"); // no name
    test::writeFile(tree.outside("escaped/name"), "escaped\n");
    test::writeFile(tree.outside("escaped/temp1_input"), "99000\n");
    test::writeFile(tree.outside("escaped/fan1_input"), "9999\n");
    tree.link("sys/class/hwmon/hwmon4", tree.outside("escaped"));
    tree.write("sys/class/hwmon/hwmon5/name", "fans\n");
    tree.write("sys/class/hwmon/hwmon5/fan2_input", "2400\n");
    tree.write("sys/class/hwmon/hwmon5/fan2_max", "6000\n");

    const HwmonDevices devices(tree.root());
    std::vector<std::pair<QString, std::optional<std::int64_t>>> temperatures;
    // reading reads the channel's input file when called, so the values are the raw file contents,
    // such as 61000, not converted.
    for (const auto& temperature : devices.temperatures())
        temperatures.emplace_back(temperature.name, HwmonDevices::reading(temperature.input));
    // An unlabelled channel is named from its device and file stem, as in "nvme temp1". A labelled
    // one uses its label, as in "k10temp Tctl".
    EXPECT_EQ(temperatures, (std::vector<std::pair<QString, std::optional<std::int64_t>>> {
                                {"k10temp Tctl", 61000}, {"k10temp Tccd1", 60125}, {"nvme temp1", -5000}}));

    // Only hwmon5's fan2 counts; the escaped device's fan1 is not listed.
    const auto fans = devices.fans();
    ASSERT_EQ(fans.size(), 1u);
    EXPECT_EQ(HwmonDevices::reading(fans[0].input), 2400);
    // With no fan2_min file, the minimum path is left empty rather than pointing at a file that is
    // absent.
    EXPECT_TRUE(fans[0].minimum.isEmpty());
    EXPECT_EQ(HwmonDevices::reading(fans[0].maximum), 6000);
}

TEST(HwmonDevices, AReadingIsOneWholeNumber)
{
    Tree tree;
    struct Case {
        const char* contents;
        std::optional<std::int64_t> reading;
    };
    const Case cases[] = {
        {"45000\n", 45000}, {"-273\n", -273}, {"45.5\n", std::nullopt}, {"\n", std::nullopt},
        {"1,5\n", std::nullopt}, {"99999999999999999999\n", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.contents);
        // One file is overwritten for every case, so each case's contents replace the last.
        tree.write("sys/reading", c.contents);
        EXPECT_EQ(HwmonDevices::reading(tree.inRoot("sys/reading")), c.reading);
    }
    EXPECT_EQ(HwmonDevices::reading(tree.inRoot("sys/missing")), std::nullopt);
}

// The temperatures a client of the machine's hwmon event system reads, by name.
std::map<QString, double> temperaturesOf(HIDEventSystemClient& client)
{
    std::map<QString, double> found;
    // A client that has no services to give is treated as one with none, giving an empty map.
    for (const HIDService& service : client.copyServices().value_or(std::vector<HIDService> {}))
        found[service.properties.value("Product").toString()] = service.temperature.value_or(-1000);
    return found;
}

int openDescriptors()
{
    // /proc/self/fd holds one entry per open descriptor of this process. QDir::System is included
    // so that entries whose targets are pipes or sockets, not ordinary files, are counted too.
    return int(QDir("/proc/self/fd").entryList(QDir::Files | QDir::System).size());
}

TEST(HwmonEventSystem, ReadsChannelsFromKeptFilesAndFindsThemAgainWhenTheDevicesChange)
{
    Tree tree;
    tree.write("sys/class/hwmon/hwmon0/name", "k10temp\n");
    tree.write("sys/class/hwmon/hwmon0/temp1_input", "61000\n");
    tree.write("sys/class/hwmon/hwmon0/temp1_label", "Tctl\n");
    const auto client = HwmonEventSystem::load(tree.root()).functions->createClient();
    client->setMatching({{"PrimaryUsagePage", 0xFF00}, {"PrimaryUsage", 5}});
    // The file's 61000 is divided by 1000 into 61.0.
    ASSERT_EQ(temperaturesOf(*client), (std::map<QString, double> {{"k10temp Tctl", 61.0}}));
    const int open = openDescriptors();

    tree.write("sys/class/hwmon/hwmon0/temp1_input", "62500\n");
    EXPECT_EQ(temperaturesOf(*client), (std::map<QString, double> {{"k10temp Tctl", 62.5}}));
    // A second read opens no new descriptor: the channel file opened for the first read is read
    // again.
    EXPECT_EQ(openDescriptors(), open);

    // A device that comes.
    tree.write("sys/class/hwmon/hwmon1/name", "nvme\n");
    tree.write("sys/class/hwmon/hwmon1/temp1_input", "30000\n");
    // The client finds the new hwmon1 on its next read, without being created again.
    EXPECT_EQ(temperaturesOf(*client), (std::map<QString, double> {{"k10temp Tctl", 62.5}, {"nvme temp1", 30.0}}));

    // Another device under a number that has gone, its reading in a file of
    // the same name: made before the first is removed, so that the two are
    // told apart.
    tree.write("sys/class/hwmon/next/name", "acpitz\n");
    tree.write("sys/class/hwmon/next/temp1_input", "45000\n");
    ASSERT_TRUE(QDir(tree.inRoot("sys/class/hwmon/hwmon0")).removeRecursively());
    ASSERT_TRUE(QDir().rename(tree.inRoot("sys/class/hwmon/next"), tree.inRoot("sys/class/hwmon/hwmon0")));
    // acpitz replaces k10temp under the same number and file name. This shows the kept file of the
    // removed device is not taken for the new one's.
    EXPECT_EQ(temperaturesOf(*client), (std::map<QString, double> {{"acpitz temp1", 45.0}, {"nvme temp1", 30.0}}));

    // A channel that stops reading is left out, not read as it was.
    ASSERT_TRUE(QFile::remove(tree.inRoot("sys/class/hwmon/hwmon1/temp1_input")));
    // Once its only input file is gone, nvme contributes nothing, rather than repeating its last
    // 30.0.
    EXPECT_EQ(temperaturesOf(*client), (std::map<QString, double> {{"acpitz temp1", 45.0}}));
    tree.write("sys/class/hwmon/hwmon1/temp2_input", "31000\n");
    // A channel added to a device already known is found: "nvme temp2" at 31000 reads as 31.0.
    EXPECT_EQ(temperaturesOf(*client), (std::map<QString, double> {{"acpitz temp1", 45.0}, {"nvme temp2", 31.0}}));
}

TEST(ProcDiskStatistics, CountsWholeDisksOfTheirOwnInSectorsOf512Bytes)
{
    struct Case {
        const char* name;
        QByteArray diskstats;
        std::optional<DiskTotals> totals;
    };
    // Sectors read sit in the sixth field of a line and sectors written in the tenth, each 512
    // bytes. For sda, 10 and 20 give 5120 and 10240. The partition sda1 and the virtual dm-0 do
    // not add to these totals. 36028797018963968 is 2^55, and times 512 it needs 2^64, one past
    // the largest 64-bit count.
    const Case cases[] = {
        {"a disk and its partition", " 8 0 sda 1 0 10 0 1 0 20 0 0 0 0\n 8 1 sda1 1 0 10 0 1 0 20 0 0 0 0\n",
         DiskTotals {5120, 10240}},
        {"a device-mapper volume over the disk",
         " 8 0 sda 1 0 10 0 1 0 20 0 0 0 0\n 254 0 dm-0 1 0 10 0 1 0 20 0 0 0 0\n", DiskTotals {5120, 10240}},
        {"a name with a slash", "104 0 cciss/c0d0 1 0 4 0 1 0 2 0 0 0 0\n", DiskTotals {2048, 1024}},
        {"a line cut short is passed over", " 8 0 sda 1 0 10 0 1 0\n", std::nullopt},
        {"a count that overflows in bytes", " 8 0 sda 1 0 36028797018963968 0 1 0 2 0 0 0 0\n", std::nullopt},
        {"only virtual devices", " 7 0 loop0 1 0 10 0 1 0 20 0 0 0 0\n", std::nullopt},
        {"nothing", "", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Tree tree;
        // Every case gets a fresh tree with sda and the cciss disk under a PCI device, and dm-0
        // and loop0 under devices/virtual. sda1 gets a folder but no sys/block link.
        QDir().mkpath(tree.inRoot("sys/devices/pci0000:00/ata1/block/sda/sda1"));
        QDir().mkpath(tree.inRoot("sys/devices/pci0000:00/cciss0/block/cciss!c0d0"));
        QDir().mkpath(tree.inRoot("sys/devices/virtual/block/dm-0"));
        QDir().mkpath(tree.inRoot("sys/devices/virtual/block/loop0"));
        tree.link("sys/block/sda", tree.inRoot("sys/devices/pci0000:00/ata1/block/sda"));
        // The block entry spells the cciss disk with "!" where diskstats has "cciss/c0d0". Its 4
        // and 2 sectors still count, giving 2048 and 1024 bytes.
        tree.link("sys/block/cciss!c0d0", tree.inRoot("sys/devices/pci0000:00/cciss0/block/cciss!c0d0"));
        tree.link("sys/block/dm-0", tree.inRoot("sys/devices/virtual/block/dm-0"));
        tree.link("sys/block/loop0", tree.inRoot("sys/devices/virtual/block/loop0"));
        tree.write("proc/diskstats", c.diskstats);
        EXPECT_EQ(ProcDiskStatistics(tree.root()).totals(), c.totals);
    }
    // A root with no proc/diskstats yields no totals rather than zeros.
    EXPECT_EQ(ProcDiskStatistics(SystemRoot("/no/such/root")).totals(), std::nullopt);
}

TEST(LinuxMachineFacts, NamesOnlyWhatTheFirmwareFilledIn)
{
    struct Case {
        const char* name;
        const char* vendor;
        const char* product;
        const char* version;
        std::optional<QString> model;
        std::optional<QString> shown;
    };
    // The product name is trimmed of spaces and newline. When the version names the model, it
    // becomes the shown name while the product stays the model. A filler version, a filler
    // product, or a blank product gives no name from that field.
    const Case cases[] = {
        {"a product name", "Dell Inc.", " XPS 13 9310 \n", "1.0", "XPS 13 9310", "XPS 13 9310"},
        {"a maker that names its models in the version", "LENOVO", "20XW0055US", "ThinkPad X1 Carbon Gen 9",
         "20XW0055US", "ThinkPad X1 Carbon Gen 9"},
        {"such a maker's filler version", "LENOVO", "20XW0055US", "None", "20XW0055US", "20XW0055US"},
        {"fillers", "To Be Filled By O.E.M.", "System Product Name", "System Version", std::nullopt, std::nullopt},
        {"a blank product", "ASUSTeK COMPUTER INC.", " \n", "1.0", std::nullopt, std::nullopt},
        {"no tables", nullptr, nullptr, nullptr, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Tree tree;
        if (c.vendor) {
            tree.write("sys/devices/virtual/dmi/id/sys_vendor", c.vendor);
            tree.write("sys/devices/virtual/dmi/id/product_name", c.product);
            tree.write("sys/devices/virtual/dmi/id/product_version", c.version);
            // The link puts sys/class/dmi/id over the files in sys/devices/virtual/dmi/id. In the
            // "no tables" case neither the files nor the link exist.
            tree.link("sys/class/dmi/id", tree.inRoot("sys/devices/virtual/dmi/id"));
        }
        const LinuxMachineFacts facts(tree.root());
        EXPECT_EQ(facts.model(), c.model);
        EXPECT_EQ(facts.name(), c.shown);
    }
}

TEST(LinuxMachineFacts, TheProcessorIsTheFirstModelName)
{
    struct Case {
        const char* name;
        QByteArray cpuinfo;
        std::optional<QString> processor;
    };
    const Case cases[] = {
        {"x86", "processor\t: 0\nmodel\t\t: 140\nmodel name\t: AMD Ryzen 7 5800U with Radeon Graphics  \n"
                "processor\t: 1\nmodel name\t: another\n",
         "AMD Ryzen 7 5800U with Radeon Graphics"},
        {"arm64, which names no model", "processor\t: 0\nBogoMIPS\t: 48.00\nCPU implementer\t: 0x41\n", std::nullopt},
        {"an empty model name", "model name\t:\n", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Tree tree;
        tree.write("proc/cpuinfo", c.cpuinfo);
        // A cpuinfo with no model name line, or an empty value, gives no processor.
        EXPECT_EQ(LinuxMachineFacts(tree.root()).processor(), c.processor);
    }
}
} // namespace QUILLMERE_UNIT_ID
} // namespace
