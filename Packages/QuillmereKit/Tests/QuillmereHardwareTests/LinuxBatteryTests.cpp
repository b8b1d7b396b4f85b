/*
 * Tests the Linux battery readers against fake power-supply trees built by LinuxRoot. A tree comes
 * from a named fixture with per-file changes, where std::nullopt stands for a file the case needs
 * absent, or it is laid from text in which bracketed sections name supplies and key=value lines
 * give their files. IOKitBatterySource turns the supplies into a BatteryReading, which is checked
 * whole against golden JSON and then figure by figure. PowerSupplyBatteryReport and
 * PowerSupplyChargeLimit read the pack's health report and its charge thresholds. Their JSON forms
 * are round-tripped, including documents written before newer keys existed.
 */
#include "QuillmereHardware/Hardware.h"
#include "QuillmereHardware/HardwareSnapshot.h"
#include "QuillmereHardware/IOKitBatterySource.h"
#include "QuillmereHardware/PowerSupplyBatteryReport.h"
#include "QuillmereHardware/PowerSupplyChargeLimit.h"

#include "BatteryTestSupport.h"
#include "LinuxRoot.h"
#include "Platform/Notify/DBusNotificationCenter.h"
#include "TestSupport/TestSupport.h"

#include <QDir>

#include <gtest/gtest.h>

#include <functional>

using namespace quillmere;
namespace {
namespace QUILLMERE_UNIT_ID {

using test::LinuxRoot;


TEST(IOKitBatterySource, GoldenReadingsFromLinuxPowerSupplies)
{
    // Each name is both a fixture machine and a folder holding that machine's
    // expected-reading.json.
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
        // ordered_json keeps keys in the order the conversion writes them, so the dump can be
        // compared byte for byte with the golden file.
        const nlohmann::ordered_json json = reading;
        // The line feed is appended because dump does not end with one, while the golden file
        // does.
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
    // Each machine lacks a laptop battery for a different reason: no class at all, mains only, a
    // device-scoped battery, a pack with present=0, or a supply of unknown type. Every one must
    // report no battery and fail on read.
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
        // hardwareFailure runs the lambda and returns the message of the failure it raised. The
        // message is the same one the Mac reader uses.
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
    // Each of these readings leaves no charge the kernel vouches for, so read must fail rather
    // than invent one. Compare "charging from empty" below, where a 0 while charging is kept as a
    // real 0 %.
    const Case cases[] = {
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
        // Each check asserts only the figures its change moves. The rest of the reading is covered
        // by the golden test.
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
             // 6100000 µAh is 6100 mAh. Against this pack's 5800 mAh design that would be 105 %,
             // so healthPercent stops at 100 while fullChargeMAh keeps the measured 6100.
             EXPECT_EQ(r.fullChargeMAh, 6100);
             EXPECT_EQ(r.chargePercent, 100);
             EXPECT_EQ(r.healthPercent(), 100);
         }},
        {"a charge above the full one is capped", "ChargeDischarging", {{"BAT0/charge_now", "5000000"}},
         [](const BatteryReading& r) { EXPECT_EQ(r.chargePercent, 100); }},
        {"an energy pack without any voltage keeps its charge, not its capacities", "EnergyChargingOnMains",
         {{"BAT0/voltage_min_design", std::nullopt}, {"BAT0/voltage_now", "0"}},
         [](const BatteryReading& r) {
             // With no voltage at all, µWh figures cannot become mAh. The percentage is a plain
             // ratio of energies, so it survives as 59.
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
             // Each Wh figure is divided by 16.892 V and rounded: 52.44 / 16.892 ≈ 3.1044 Ah gives
             // 3104.
             EXPECT_EQ(r.fullChargeMAh, 3104);
             // 31.01 / 16.892 ≈ 1.8358 Ah, which rounds to 1836.
             EXPECT_EQ(r.remainingMAh, 1836);
         }},
        {"a signed current follows the status, not its own sign", "EnergyChargingOnMains",
         {{"BAT0/power_now", std::nullopt}, {"BAT0/current_now", "-1500000"}},
         [](const BatteryReading& r) { EXPECT_EQ(r.amperageMA, 1500); }},
        {"a charging pack is on external power though no adapter says so", "EnergyChargingOnMains",
         {{"AC/online", "0"}},
         [](const BatteryReading& r) {
             // The pack's Charging status alone puts the machine on external power when no adapter
             // reports online.
             EXPECT_TRUE(r.isPluggedIn);
             ASSERT_TRUE(r.power.has_value());
             // No adapter is known, so the kind is empty.
             EXPECT_EQ(r.power->kind, "");
             // The signature holds five fields joined by "|", and all five are empty here.
             EXPECT_EQ(r.power->signature, "||||");
         }},
        {"an adapter that negotiates tells itself apart from a fixed one", "EnergyChargingOnMains",
         {{"AC/online", "2"}},
         [](const BatteryReading& r) {
             ASSERT_TRUE(r.power.has_value());
             // The adapter's online value of 2 enters the first field as "Mains 2", so its
             // signature differs from that of an adapter reporting 1.
             EXPECT_EQ(r.power->signature, "Mains 2|AC|||");
         }},
        {"figures that are no numbers are absent", "ChargeDischarging",
         {{"BAT0/voltage_now", "11.7 V"}, {"BAT0/current_now", ""}, {"BAT0/charge_full_design", "unknown"}},
         [](const BatteryReading& r) {
             EXPECT_EQ(r.voltageMV, std::nullopt);
             EXPECT_EQ(r.amperageMA, std::nullopt);
             EXPECT_EQ(r.designMAh, std::nullopt);
             // The percentage needs only charge_now and charge_full, which are untouched, so it
             // stays at 61 while the broken figures drop out.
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
             // The two packs are summed: 5378 of 7644 mAh is 70.36 %, which rounds to 70.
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
             // One pack charging is enough for the pair to count as charging, and so not as fully
             // charged, though the other reports Full.
             EXPECT_TRUE(r.isCharging);
             EXPECT_FALSE(r.isFullyCharged);
             // 24.96 W at 12.48 V into the second pack, which now sets the voltage.
             EXPECT_EQ(r.voltageMV, 12480);
             // 24960000 µW over 12480 mV gives 2000 mA.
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
    // The two files are copied from the simulated Mac into the Linux root, beside its power-supply
    // tree.
    for (const char* file : {"System/Library/CoreServices/SystemVersion.plist", "ioreg/AppleSmartBattery.plist"})
        test::writeFile(mixed.path(file), test::readFile(mac.filePath(file)));
    const BatteryReading reading = IOKitBatterySource(mixed.root()).read();
    // With these files present, the mixed root reads exactly as the simulated Mac alone does, and
    // its Linux pack is ignored.
    EXPECT_EQ(reading, IOKitBatterySource(SystemRoot(mac.path())).read());
    // 213 comes from the Mac's registry dump, not from the Linux fixture.
    EXPECT_EQ(reading.cycleCount, 213);
}

TEST(PowerSupplyBatteryReport, TheKernelsOwnHealthOfThePacks)
{
    struct Case {
        const char* name;
        const char* fixture;
        LinuxRoot::Changes changes;
        BatteryReport report;
    };
    // The older laptop's pack names its maker, model and chemistry.
    const auto named = [](BatteryReport report) {
        report.maker = QStringLiteral("SMP");
        report.model = QStringLiteral("DELL 5YRYV");
        report.technology = QStringLiteral("Li-ion");
        return report;
    };
    // Reports list the condition word, the maximum capacity percent, the cycle count, then maker,
    // model and technology. For example, 4973.5 / 5800 = 85.75 % rounds to 86, 71.52 / 80.4 =
    // 88.96 % to 89, and 87.25 / 95.47 = 91.39 % to 91.
    const Case cases[] = {
        // 4973.5 of 5800 mAh.
        {"a pack counting charge, no health word", "ChargeDischarging", {}, named({"", 86, 412})},
        {"the kernel's word kept", "ChargeDischarging", {{"BAT0/health", "Good"}}, named({"Good", 86, 412})},
        {"an unknown health is none", "ChargeDischarging", {{"BAT0/health", "Unknown"}}, named({"", 86, 412})},
        {"a count of 0 is none", "ChargeDischarging", {{"BAT0/cycle_count", "0"}}, named({"", 86, std::nullopt})},
        {"no design capacity", "ChargeDischarging", {{"BAT0/charge_full_design", std::nullopt}},
         named({"", std::nullopt, 412})},
        {"a full charge above the design is capped", "ChargeDischarging", {{"BAT0/charge_full", "6100000"}},
         named({"", 100, 412})},
        {"names the kernel leaves out or blank are none, an unknown chemistry too", "ChargeDischarging",
         {{"BAT0/manufacturer", std::nullopt}, {"BAT0/model_name", "  "}, {"BAT0/technology", "Unknown"}},
         {"", 86, 412}},
        // 71.52 of 80.4 Wh.
        {"a pack counting energy", "HeldAtChargeLimit", {}, {"", 89, 644}},
        // 87.25 of 95.47 Wh over both packs; the larger count.
        {"two packs, the one that needs seeing to named", "TwoBatteries",
         {{"BAT0/health", "Good"}, {"BAT1/health", "Overheat"}}, {"Overheat", 91, 301}},
        {"two packs, each name from the first pack that gives it", "TwoBatteries",
         {{"BAT0/technology", "Li-poly"}, {"BAT1/technology", "Li-ion"}, {"BAT1/manufacturer", "LGC"},
          {"BAT1/model_name", "01AV494"}},
         {"", 91, 301, QStringLiteral("LGC"), QStringLiteral("01AV494"), QStringLiteral("Li-poly")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const LinuxRoot machine(c.fixture, c.changes);
        EXPECT_EQ(PowerSupplyBatteryReport(machine.root()).read(), c.report);
    }
    // A LinuxRoot with nothing laid has no battery, so the report fails like the battery source
    // does.
    const LinuxRoot desktop;
    EXPECT_EQ(test::hardwareFailure([&] { PowerSupplyBatteryReport(desktop.root()).read(); }),
              "This Mac has no battery");
}

// The names travel in the report's JSON only when the system gives them, so
// a report written without them still reads.
TEST(PowerSupplyBatteryReport, TheNamesRoundTripAndOldReportsRead)
{
    const BatteryReport named {"Good", 86, 412, QStringLiteral("SMP"), QStringLiteral("DELL 5YRYV"),
                               QStringLiteral("Li-ion")};
    // All three names are set, so all three keys must be written.
    const nlohmann::ordered_json json = named;
    EXPECT_EQ(json.at("maker"), "SMP");
    EXPECT_EQ(json.at("model"), "DELL 5YRYV");
    EXPECT_EQ(json.at("technology"), "Li-ion");
    // Decoding the document gives back an equal report, names included.
    EXPECT_EQ(json.get<BatteryReport>(), named);

    // A report written before the names existed has only these three keys. It must still decode,
    // with the names absent.
    const auto old = nlohmann::ordered_json::parse(R"({"condition":"Normal","maximumCapacityPercent":92,"cycleCount":213})");
    EXPECT_EQ(old.get<BatteryReport>(), (BatteryReport {"Normal", 92, 213}));
    // A report without names encodes to exactly the old document, so absent names add no keys.
    EXPECT_EQ(nlohmann::ordered_json(BatteryReport {"Normal", 92, 213}), old);
}

TEST(PowerSupplyChargeLimit, TheKernelsChargeThreshold)
{
    struct Case {
        const char* name;
        LinuxRoot::Changes changes;
        ChargeLimit limit;
    };
    // A limit reads as availability, cap percent and start percent. The HeldAtChargeLimit fixture
    // caps at 80 and restarts at 75. A start of 0, a start equal to the cap, or one that is no
    // number leaves no start. A cap of 100 or 0 is available but has no percent. A missing or
    // non-numeric cap makes the whole limit unavailable.
    const Case cases[] = {
        {"a cap of 80 %, charging again below 75 %", {}, {true, 80, 75}},
        {"a cap without a start", {{"BAT0/charge_control_start_threshold", std::nullopt}}, {true, 80}},
        {"a start of 0 charges whenever below the cap", {{"BAT0/charge_control_start_threshold", "0"}}, {true, 80}},
        {"a start at the cap holds nothing", {{"BAT0/charge_control_start_threshold", "80"}}, {true, 80}},
        {"a start that is no number", {{"BAT0/charge_control_start_threshold", "low"}}, {true, 80}},
        {"charging to full", {{"BAT0/charge_control_end_threshold", "100"}}, {true, std::nullopt}},
        {"a cap of 0 makes no sense", {{"BAT0/charge_control_end_threshold", "0"}}, {true, std::nullopt}},
        {"no threshold file", {{"BAT0/charge_control_end_threshold", std::nullopt}}, ChargeLimit::unavailable},
        {"a threshold that is no number", {{"BAT0/charge_control_end_threshold", "eighty"}},
         ChargeLimit::unavailable},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const LinuxRoot machine("HeldAtChargeLimit", c.changes);
        EXPECT_EQ(PowerSupplyChargeLimit(machine.root()).read(), c.limit);
    }
    // A wireless mouse's battery caps nothing of the laptop's.
    LinuxRoot mouse;
    // A device-scoped battery's thresholds are ignored, even when they are the only ones under the
    // root.
    mouse.lay("[hid-mouse-battery]\ntype=Battery\nscope=Device\ncharge_control_end_threshold=60\n"
              "charge_control_start_threshold=40\n");
    EXPECT_EQ(PowerSupplyChargeLimit(mouse.root()).read(), ChargeLimit::unavailable);
}

// The agent's reading mode prints the limit with its start and the pack's
// names, and a document printed before either existed still reads.
TEST(PowerSupplyChargeLimit, TheReadingModePrintsTheLimitAndThePacksNames)
{
    struct Case {
        const char* fixture;
        const char* limit;
        std::optional<QString> model;
    };
    // The first machine has a limit but a pack without a model name. The second has no thresholds
    // but names its model, so each key is checked both present and absent.
    const Case cases[] = {
        {"HeldAtChargeLimit", R"({"isAvailable":true,"percent":80,"startPercent":75})", std::nullopt},
        {"ChargeDischarging", R"({"isAvailable":false})", QStringLiteral("DELL 5YRYV")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fixture);
        const LinuxRoot machine(c.fixture);
        const Hardware hardware =
            Hardware::live(machine.root(), std::make_shared<DBusNotificationCenter>(machine.root()));
        const HardwareSnapshot snapshot = HardwareSnapshot::capture(hardware, 8, machine.root());
        auto printed = nlohmann::json::parse(snapshot.encoded().toStdString());
        EXPECT_EQ(printed.at("chargeLimit"), nlohmann::json::parse(c.limit));
        EXPECT_EQ(printed.at("report").contains("model"), c.model.has_value());
        // Decoding the printed document must give back the same limit and model that were
        // captured.
        const HardwareSnapshot read = printed.get<HardwareSnapshot>();
        EXPECT_EQ(read.chargeLimit, snapshot.chargeLimit);
        ASSERT_TRUE(read.report.has_value());
        EXPECT_EQ(read.report->model, c.model);

        // A document without chargeLimit decodes with the limit unavailable.
        printed.erase("chargeLimit");
        EXPECT_EQ(printed.get<HardwareSnapshot>().chargeLimit, ChargeLimit::unavailable);
        // A bare number in chargeLimit's place is not accepted and makes decoding throw.
        printed["chargeLimit"] = 80;
        EXPECT_THROW(printed.get<HardwareSnapshot>(), DecodingError);
    }
}
} // namespace QUILLMERE_UNIT_ID
} // namespace
