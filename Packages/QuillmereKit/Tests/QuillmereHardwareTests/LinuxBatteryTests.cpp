#include "QuillmereHardware/IOKitBatterySource.h"

#include "BatteryTestSupport.h"
#include "TestSupport/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <map>

using namespace quillmere;

namespace {

// A Linux machine's system root in a temporary folder, with the power
// supplies laid out as the kernel does: each supply's folder under
// "sys/devices/", linked from "sys/class/power_supply/".
class LinuxRoot {
public:
    // Attribute changes over a fixture: "BAT0/cycle_count" to a value, or to
    // none to remove the file.
    using Changes = std::map<QString, std::optional<QByteArray>>;

    // The supplies of a fixture's "supplies.txt": a "[name]" line opens a
    // supply, each "attribute=value" line under it is one attribute file.
    explicit LinuxRoot(const QString& fixture = {}, const Changes& changes = {})
    {
        if (!fixture.isEmpty())
            lay(test::readFile(test::fixturePath("PowerSupply/" + fixture + "/supplies.txt")));
        for (const auto& [file, value] : changes) {
            const QString path = m_folder.filePath("sys/class/power_supply/" + file);
            if (value)
                test::writeFile(path, *value + '\n');
            else
                QFile::remove(path);
        }
    }

    SystemRoot root() const { return SystemRoot(m_folder.path()); }
    QString path(const QString& relative) const { return m_folder.filePath(relative); }

    void lay(const QByteArray& description)
    {
        QString supply;
        for (const QByteArray& line : description.split('\n')) {
            if (line.isEmpty() || line.startsWith('#'))
                continue;
            if (line.startsWith('[') && line.endsWith(']')) {
                supply = QString::fromUtf8(line.mid(1, line.size() - 2));
                addSupply(supply);
                continue;
            }
            const qsizetype equals = line.indexOf('=');
            ASSERT_GT(equals, 0) << line.toStdString();
            ASSERT_FALSE(supply.isEmpty()) << line.toStdString();
            test::writeFile(m_folder.filePath("sys/devices/platform/" + supply + "/power_supply/" + supply + "/"
                                              + QString::fromUtf8(line.left(equals))),
                            line.mid(equals + 1) + '\n');
        }
    }

private:
    void addSupply(const QString& name)
    {
        const QDir folder(m_folder.path());
        ASSERT_TRUE(folder.mkpath("sys/devices/platform/" + name + "/power_supply/" + name));
        ASSERT_TRUE(folder.mkpath("sys/class/power_supply"));
        ASSERT_TRUE(QFile::link("../../devices/platform/" + name + "/power_supply/" + name,
                                m_folder.filePath("sys/class/power_supply/" + name)));
    }

    QTemporaryDir m_folder;
};

} // namespace

TEST(IOKitBatterySource, GoldenReadingsFromLinuxPowerSupplies)
{
    const char* fixtures[] = {
        "ChargeDischarging", "EnergyChargingOnMains", "ChargingOverUSBPD", "FullOnMains",
        "HeldAtChargeLimit", "TwoBatteries",          "OddValues",
    };
    for (const char* fixture : fixtures) {
        SCOPED_TRACE(fixture);
        const LinuxRoot machine(fixture);
        const IOKitBatterySource source(machine.root());
        EXPECT_TRUE(source.isPresent());
        const BatteryReading reading = source.read();
        const nlohmann::ordered_json json = reading;
        EXPECT_EQ(json.dump(2) + "\n",
                  test::readFile(test::fixturePath(QString("PowerSupply/") + fixture + "/expected-reading.json"))
                      .toStdString());
    }
}

TEST(IOKitBatterySource, LinuxMachinesWithoutALaptopBattery)
{
    struct Case {
        const char* name;
        QByteArray supplies;
    };
    const Case cases[] = {
        {"no power-supply class at all", {}},
        {"a desktop: mains only", "[AC]\ntype=Mains\nonline=1\n"},
        {"only a wireless mouse's battery",
         "[AC]\ntype=Mains\nonline=1\n[hid-00:1f:20:aa:bb:cc-battery]\ntype=Battery\nscope=Device\n"
         "status=Discharging\ncapacity=40\ncycle_count=12\n"},
        {"the pack taken out", "[AC]\ntype=Mains\nonline=1\n[BAT0]\ntype=Battery\npresent=0\n"},
        {"a supply of no known type", "[BAT0]\ntype=Wireless\nstatus=Charging\ncapacity=50\ncycle_count=5\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LinuxRoot machine;
        machine.lay(c.supplies);
        const IOKitBatterySource source(machine.root());
        EXPECT_FALSE(source.isPresent());
        EXPECT_EQ(test::hardwareFailure([&] { source.read(); }), "This Mac has no battery");
    }
}

TEST(IOKitBatterySource, LinuxFiguresTheKernelDoesNotKnowAreNotMadeUp)
{
    struct Case {
        const char* name;
        const char* fixture;
        LinuxRoot::Changes changes;
        const char* failure;
    };
    const Case cases[] = {
        // The count is required of every reading; an unknown one is not 0.
        {"cycle count 0", "ChargeDischarging", {{"BAT0/cycle_count", "0"}}, "Invalid battery reading: no CycleCount"},
        {"cycle count -1", "ChargeDischarging", {{"BAT0/cycle_count", "-1"}}, "Invalid battery reading: no CycleCount"},
        {"no cycle count", "ChargeDischarging", {{"BAT0/cycle_count", std::nullopt}},
         "Invalid battery reading: no CycleCount"},
        {"0 % just after a resume", "ChargeDischarging",
         {{"BAT0/charge_now", "0"}, {"BAT0/capacity", "0"}},
         "Invalid battery reading: no CurrentCapacity"},
        {"0 % reported by a pack without capacities", "ChargeDischarging",
         {{"BAT0/charge_now", std::nullopt}, {"BAT0/charge_full", std::nullopt}, {"BAT0/capacity", "0"}},
         "Invalid battery reading: no CurrentCapacity"},
        {"a percentage beyond 100", "ChargeDischarging",
         {{"BAT0/charge_now", std::nullopt}, {"BAT0/charge_full", std::nullopt}, {"BAT0/capacity", "101"}},
         "Invalid battery reading: no CurrentCapacity"},
        {"one of two packs without its charge", "TwoBatteries", {{"BAT1/energy_now", std::nullopt}},
         "Invalid battery reading: no CurrentCapacity"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const LinuxRoot machine(c.fixture, c.changes);
        EXPECT_EQ(test::hardwareFailure([&] { IOKitBatterySource(machine.root()).read(); }), c.failure);
    }
}

TEST(IOKitBatterySource, LinuxFiguresMapOneByOne)
{
    // Each case changes one thing in a fixture and names the figures it moves.
    struct Case {
        const char* name;
        const char* fixture;
        LinuxRoot::Changes changes;
        std::function<void(const BatteryReading&)> check;
    };
    const Case cases[] = {
        {"charging from empty is a real 0 %", "EnergyChargingOnMains", {{"BAT0/energy_now", "0"}},
         [](const BatteryReading& r) {
             EXPECT_EQ(r.chargePercent, 0);
             EXPECT_EQ(r.remainingMAh, 0);
         }},
        {"a full charge a little above the design is kept", "ChargeDischarging",
         {{"BAT0/charge_full", "6100000"}, {"BAT0/charge_now", "6100000"}},
         [](const BatteryReading& r) {
             EXPECT_EQ(r.fullChargeMAh, 6100);
             EXPECT_EQ(r.chargePercent, 100);
             EXPECT_EQ(r.healthPercent(), 100);
         }},
        {"a charge above the full one is capped", "ChargeDischarging", {{"BAT0/charge_now", "5000000"}},
         [](const BatteryReading& r) { EXPECT_EQ(r.chargePercent, 100); }},
        {"an energy pack without any voltage keeps its charge, not its capacities", "EnergyChargingOnMains",
         {{"BAT0/voltage_min_design", std::nullopt}, {"BAT0/voltage_now", "0"}},
         [](const BatteryReading& r) {
             EXPECT_EQ(r.chargePercent, 59);
             EXPECT_EQ(r.remainingMAh, std::nullopt);
             EXPECT_EQ(r.designMAh, std::nullopt);
             EXPECT_EQ(r.voltageMV, std::nullopt);
             EXPECT_EQ(r.amperageMA, std::nullopt);
         }},
        {"without a design voltage the capacities use the present one", "EnergyChargingOnMains",
         {{"BAT0/voltage_min_design", std::nullopt}},
         [](const BatteryReading& r) {
             // 57 Wh at 16.892 V, 52.44 Wh, 31.01 Wh.
             EXPECT_EQ(r.designMAh, 3374);
             EXPECT_EQ(r.fullChargeMAh, 3104);
             EXPECT_EQ(r.remainingMAh, 1836);
         }},
        {"a signed current follows the status, not its own sign", "EnergyChargingOnMains",
         {{"BAT0/power_now", std::nullopt}, {"BAT0/current_now", "-1500000"}},
         [](const BatteryReading& r) { EXPECT_EQ(r.amperageMA, 1500); }},
        {"a charging pack is on external power though no adapter says so", "EnergyChargingOnMains",
         {{"AC/online", "0"}},
         [](const BatteryReading& r) {
             EXPECT_TRUE(r.isPluggedIn);
             ASSERT_TRUE(r.power.has_value());
             EXPECT_EQ(r.power->kind, "");
             EXPECT_EQ(r.power->signature, "||||");
         }},
        {"figures that are no numbers are absent", "ChargeDischarging",
         {{"BAT0/voltage_now", "11.7 V"}, {"BAT0/current_now", ""}, {"BAT0/charge_full_design", "unknown"}},
         [](const BatteryReading& r) {
             EXPECT_EQ(r.voltageMV, std::nullopt);
             EXPECT_EQ(r.amperageMA, std::nullopt);
             EXPECT_EQ(r.designMAh, std::nullopt);
             EXPECT_EQ(r.chargePercent, 61);
         }},
        {"a pack whose count is unknown leaves the other's", "TwoBatteries", {{"BAT0/cycle_count", "-1"}},
         [](const BatteryReading& r) { EXPECT_EQ(r.cycleCount, 145); }},
        {"a pack counting charge beside one counting energy", "TwoBatteries",
         // The second pack's figures of the fixture, in µAh at its design voltage.
         {{"BAT1/energy_now", std::nullopt},
          {"BAT1/energy_full", std::nullopt},
          {"BAT1/energy_full_design", std::nullopt},
          {"BAT1/charge_now", "4640000"},
          {"BAT1/charge_full", "5800000"},
          {"BAT1/charge_full_design", "6314912"}},
         [](const BatteryReading& r) {
             EXPECT_EQ(r.chargePercent, 70);
             EXPECT_EQ(r.remainingMAh, 5378);
             EXPECT_EQ(r.fullChargeMAh, 7644);
             EXPECT_EQ(r.designMAh, 8364);
         }},
        {"a temperature at the edge of the range is kept", "ChargingOverUSBPD", {{"BAT1/temp", "-400"}},
         [](const BatteryReading& r) { EXPECT_EQ(r.temperature, -40.0); }},
        {"one pack charging makes the pair charge", "TwoBatteries",
         {{"AC/online", "1"},
          {"BAT0/status", "Full"},
          {"BAT0/power_now", "0"},
          {"BAT1/status", "Charging"},
          {"BAT1/power_now", "24960000"}},
         [](const BatteryReading& r) {
             EXPECT_TRUE(r.isCharging);
             EXPECT_FALSE(r.isFullyCharged);
             // 24.96 W at 12.48 V into the second pack, which now sets the voltage.
             EXPECT_EQ(r.voltageMV, 12480);
             EXPECT_EQ(r.amperageMA, 2000);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const LinuxRoot machine(c.fixture, c.changes);
        c.check(IOKitBatterySource(machine.root()).read());
    }
}

TEST(IOKitBatterySource, AMacRootReadsItsDumpsEvenBesidePowerSupplies)
{
    // The simulated Mac, with a Linux battery laid beside its registry dumps.
    LinuxRoot mixed("ChargeDischarging");
    const QDir mac(test::sourcePath("Platform/SimulatedMac"));
    for (const char* file : {"System/Library/CoreServices/SystemVersion.plist", "ioreg/AppleSmartBattery.plist"})
        test::writeFile(mixed.path(file), test::readFile(mac.filePath(file)));
    const BatteryReading reading = IOKitBatterySource(mixed.root()).read();
    EXPECT_EQ(reading, IOKitBatterySource(SystemRoot(mac.path())).read());
    EXPECT_EQ(reading.cycleCount, 213);
}
