/*
 * Checks how a BatteryReading is built from a battery service's property dictionary and an
 * optional port: which keys feed each field, which kinds of value count, how figures are rounded
 * and capped, and which readings fail with which HardwareError text. The helpers minimal and
 * readingOf give every test a valid base reading, so each case changes only the keys it is about.
 * The derived figures batteryMilliwatts and healthPercent are worked out from the stored fields.
 * The JSON test checks that encoding leaves out absent fields and that decoding works the derived
 * figures out again instead of reading them back.
 */
#include "QuillmereHardware/BatteryReading.h"

#include "QuillmereCore/Coding.h"
#include "QuillmereHardware/HardwareError.h"

#include "BatteryTestSupport.h"

#include <gtest/gtest.h>

using namespace quillmere;

namespace {
namespace QUILLMERE_UNIT_ID {

namespace {

// The least a battery service holds for a reading: charge and cycles.
QVariantMap minimal(QVariantMap more = {})
{
    // A charge of 57 with no MaxCapacity is read as a percent as it stands, so cases that expect
    // 57 % or 12 cycles rely on these two base values.
    QVariantMap values {{"CurrentCapacity", qint64(57)}, {"CycleCount", qint64(12)}};
    // Keys in more replace the base ones, which is how a case overrides CurrentCapacity or adds
    // BatteryInstalled.
    for (auto it = more.cbegin(); it != more.cend(); ++it)
        values.insert(it.key(), it.value());
    return values;
}

// Without a port, a plugged-in reading's power source has no port.
BatteryReading readingOf(const QVariantMap& values, std::optional<PowerSource::Port> port = std::nullopt)
{
    return BatteryReading(PropertyDictionary(values), std::move(port));
}

} // namespace

TEST(BatteryReading, ChargeIsPercentOrMilliampHoursAgainstTheMaximum)
{
    struct Case {
        const char* name;
        QVariant maximum;
        qint64 current;
        std::int64_t percent;
    };
    // With MaxCapacity 100, absent, or not an integer, CurrentCapacity is taken as the percent
    // itself. Any other maximum makes it mAh, and the percent is current over maximum, rounded
    // half away from zero and capped at 100. For example, 2499 of 4999 is 49.99 and gives 50, 99
    // of 200 is exactly 49.5 and gives 50, and 5100 of 5000 is 102 and is capped to 100.
    const Case cases[] = {
        {"maximum 100", qint64(100), 57, 57},
        {"no maximum", QVariant(), 57, 57},
        {"maximum of another kind", QString("5000"), 57, 57},
        {"mAh: half", qint64(5000), 2500, 50},
        {"mAh: 49.99 rounds up", qint64(4999), 2499, 50},
        {"mAh: 49.5 rounds away from zero", qint64(200), 99, 50},
        {"mAh: above the maximum is capped", qint64(5000), 5100, 100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The case's charge replaces the base 57; the maximum is added only when the case gives
        // one, so "no maximum" has no MaxCapacity key at all.
        QVariantMap values = minimal({{"CurrentCapacity", c.current}});
        if (c.maximum.isValid())
            values.insert("MaxCapacity", c.maximum);
        EXPECT_EQ(readingOf(values).chargePercent, c.percent);
    }
}

TEST(BatteryReading, FailsInOrderWithItsTexts)
{
    struct Case {
        const char* name;
        QVariantMap values;
        const char* text;
    };
    // Checks run in a fixed order. A BatteryInstalled that is present but not true fails first,
    // even without a charge. Next comes a missing or non-integer CurrentCapacity, then a charge
    // outside 0 to 100 or negative cycles. A CycleCount that is missing or given as text is no
    // failure and only leaves the cycles unknown, which the range text shows as "unknown cycles".
    const Case cases[] = {
        {"not installed comes first", {{"BatteryInstalled", false}}, "This Mac has no battery"},
        {"installed as text is not installed", minimal({{"BatteryInstalled", "Yes"}}), "This Mac has no battery"},
        {"neither charge nor cycles", {{"MaxCapacity", 100}}, "Invalid battery reading: no CurrentCapacity"},
        {"charge as text", {{"CurrentCapacity", "57"}, {"CycleCount", 12}}, "Invalid battery reading: no CurrentCapacity"},
        {"no cycles is a reading without them", {{"CurrentCapacity", 57}, {"Voltage", 12000}}, ""},
        {"cycles as text are none", {{"CurrentCapacity", 57}, {"CycleCount", "12"}}, ""},
        {"charge out of range without cycles", {{"CurrentCapacity", 101}},
         "Invalid battery reading: charge 101 %, unknown cycles"},
        {"charge above 100", minimal({{"CurrentCapacity", 150}, {"MaxCapacity", 100}}),
         "Invalid battery reading: charge 150 %, 12 cycles"},
        {"charge below 0", minimal({{"CurrentCapacity", -3}}), "Invalid battery reading: charge -3 %, 12 cycles"},
        {"negative cycles", minimal({{"CycleCount", -1}}), "Invalid battery reading: charge 57 %, -1 cycles"},
        {"missing installed key counts as installed", minimal(), ""},
        {"installed", minimal({{"BatteryInstalled", true}}), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // hardwareFailure gives the thrown HardwareError's text, so a case that builds without
        // error compares against an empty string.
        EXPECT_EQ(test::hardwareFailure([&] { readingOf(c.values); }), c.text);
    }
}

TEST(BatteryReading, CapacitiesPreferTheBatteryData)
{
    // The same four capacities appear under different keys and numbers in BatteryData and at the
    // top level, so each result shows which place it came from.
    const QVariantMap batteryData {{"RemainingCapacity", 3655}, {"FullChargeCapacity", 5711},
                                   {"NominalChargeCapacity", 5760}, {"DesignCapacity", 6249}};
    const QVariantMap topLevel {{"AppleRawCurrentCapacity", 3000}, {"AppleRawMaxCapacity", 5000},
                                {"NominalChargeCapacity", 5100}, {"DesignCapacity", 6000}};
    QVariantMap both = minimal(topLevel);
    // When the nested BatteryData dictionary is present, its RemainingCapacity,
    // FullChargeCapacity, NominalChargeCapacity and DesignCapacity win over
    // AppleRawCurrentCapacity, AppleRawMaxCapacity and the top-level keys.
    both.insert("BatteryData", batteryData);

    struct Case {
        const char* name;
        QVariantMap values;
        std::optional<std::int64_t> remaining, full, nominal, design;
    };
    // A BatteryData that is not a dictionary is ignored; here all four capacities come out absent,
    // since the base dictionary holds no top-level capacities either.
    const Case cases[] = {
        {"battery data first", both, 3655, 5711, 5760, 6249},
        {"top level without battery data", minimal(topLevel), 3000, 5000, 5100, 6000},
        {"battery data of another kind", minimal({{"BatteryData", "none"}}), std::nullopt, std::nullopt,
         std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const BatteryReading reading = readingOf(c.values);
        EXPECT_EQ(reading.remainingMAh, c.remaining);
        EXPECT_EQ(reading.fullChargeMAh, c.full);
        EXPECT_EQ(reading.nominalMAh, c.nominal);
        EXPECT_EQ(reading.designMAh, c.design);
    }
}

TEST(BatteryReading, StateChargerAndTemperature)
{
    // FullyCharged and ExternalConnected are given as the integers 0 and 1 and still read as false
    // and true; the charger figures come from the nested ChargerData dictionary.
    const BatteryReading reading = readingOf(minimal({
        {"IsCharging", true},
        {"FullyCharged", qint64(0)},
        {"ExternalConnected", qint64(1)},
        {"DesignCycleCount9C", 1000},
        {"Temperature", 3056},
        {"ChargerData", QVariantMap {{"NotChargingReason", qint64(36028797018964096)},
                                     {"TimeChargingThermallyLimited", 42}}},
    }));
    EXPECT_TRUE(reading.isCharging);
    EXPECT_FALSE(reading.isFullyCharged);
    EXPECT_TRUE(reading.isPluggedIn);
    EXPECT_EQ(reading.designCycleCount, 1000);
    ASSERT_TRUE(reading.temperature.has_value());
    // Temperature is given in hundredths of a degree: 3056 becomes 30.56.
    EXPECT_DOUBLE_EQ(*reading.temperature, 30.56);
    EXPECT_EQ(reading.notChargingReason, 36028797018964096);
    EXPECT_EQ(reading.thermallyLimitedSeconds, 42);

    const BatteryReading bare = readingOf(minimal());
    // Missing flags read as false, and missing optional figures stay absent.
    EXPECT_FALSE(bare.isCharging || bare.isFullyCharged || bare.isPluggedIn);
    EXPECT_EQ(bare.temperature, std::nullopt);
    EXPECT_EQ(bare.notChargingReason, std::nullopt);
}

TEST(BatteryReading, MinutesToFullOnlyWhileChargingAndKnown)
{
    struct Case {
        const char* name;
        bool charging;
        QVariant minutes;
        std::optional<std::int64_t> expected;
    };
    // AvgTimeToFull counts only while IsCharging is true. 65535 reads as unknown and 0 as none, so
    // only 1 to 65534 come through.
    const Case cases[] = {
        {"charging", true, 90, 90},
        {"one minute", true, 1, 1},
        {"the last known value", true, 65534, 65534},
        {"not charging", false, 90, std::nullopt},
        {"unknown", true, 65535, std::nullopt},
        {"zero", true, 0, std::nullopt},
        {"missing", true, QVariant(), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QVariantMap values = minimal({{"IsCharging", c.charging}});
        if (c.minutes.isValid())
            values.insert("AvgTimeToFull", c.minutes);
        EXPECT_EQ(readingOf(values).minutesToFull, c.expected);
    }
}

TEST(BatteryReading, BatteryAndSystemPower)
{
    struct Case {
        const char* name;
        QVariant voltage, amperage;
        QVariantMap telemetry;
        std::optional<std::int64_t> battery, system;
    };
    // Battery power is voltage in mV times current in mA, divided by 1000 and rounded half away
    // from zero: 12500 × −1500 gives −18750 mW, and 500 × 1 is 0.5 mW, which gives 1. Without
    // telemetry, the system draws what the battery gives while discharging and has no figure while
    // charging. A product of 2^40 by 2^40 overflows 64 bits and leaves both figures absent.
    const Case cases[] = {
        {"discharging without telemetry", 12500, -1500, {}, -18750, 18750},
        {"half a milliwatt rounds away from zero", 500, 1, {}, 1, std::nullopt},
        {"and so does minus half", 500, -1, {}, -1, 1},
        {"no voltage", QVariant(), -1500, {}, std::nullopt, std::nullopt},
        {"no current", 12500, QVariant(), {{"SystemLoad", 9000}}, std::nullopt, 9000},
        {"telemetry load while charging", 10000, 2500, {{"SystemLoad", 8000}, {"SystemPowerIn", 30000}}, 25000, 8000},
        {"load beyond the input by more than a tenth", 10000, 2600, {{"SystemLoad", 8000}, {"SystemPowerIn", 30000}},
         26000, 4000},
        {"the battery takes more than comes in", 10000, 2500, {{"SystemLoad", 8000}, {"SystemPowerIn", 20000}}, 25000,
         std::nullopt},
        {"no input: the load stands", 10000, 2600, {{"SystemLoad", 8000}}, 26000, 8000},
        {"discharging: the load stands", 10000, -2600, {{"SystemLoad", 8000}, {"SystemPowerIn", 1000}}, -26000, 8000},
        {"no load while charging", 10000, 500, {{"SystemLoad", 0}}, 5000, std::nullopt},
        {"no load while discharging", 10000, -500, {{"SystemLoad", 0}}, -5000, 5000},
        {"figures too large to multiply", qint64(1) << 40, qint64(1) << 40, {}, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // PowerTelemetryData is always inserted, empty for cases without telemetry, so an empty
        // dictionary has to behave like none. While charging with SystemPowerIn, the load stands
        // if battery plus load stays within the input plus a tenth: 25000 + 8000 = 33000 is within
        // 33000. At 26000 the sum is 34000, so the system gets input minus battery, 30000 − 26000
        // = 4000, and it gets none when the battery alone exceeds the input. A SystemLoad of 0
        // falls back to the battery's output while discharging and to none while charging.
        QVariantMap values = minimal({{"PowerTelemetryData", c.telemetry}});
        if (c.voltage.isValid())
            values.insert("Voltage", c.voltage);
        if (c.amperage.isValid())
            values.insert("Amperage", c.amperage);
        const BatteryReading reading = readingOf(values);
        // batteryMilliwatts is a method worked out from voltage and current, while
        // systemMilliwatts is a stored field.
        EXPECT_EQ(reading.batteryMilliwatts(), c.battery);
        EXPECT_EQ(reading.systemMilliwatts, c.system);
    }
}

TEST(BatteryReading, HealthAgainstTheDesignCapacity)
{
    struct Case {
        const char* name;
        QVariantMap values;
        std::optional<std::int64_t> health;
    };
    // Health is the nominal capacity, or failing that the full-charge capacity, over
    // DesignCapacity as a percent, capped at 100. For example, 4500 of 5000 gives 90, 5200 of 5000
    // gives 104 and is capped, and 1845 of 2000 is 92.25 and gives 92. A design of 0, or a missing
    // capacity on either side, leaves it absent instead of dividing.
    const Case cases[] = {
        {"nominal", {{"NominalChargeCapacity", 4500}, {"DesignCapacity", 5000}}, 90},
        {"nominal before full", {{"NominalChargeCapacity", 4500}, {"AppleRawMaxCapacity", 4000}, {"DesignCapacity", 5000}},
         90},
        {"full when no nominal, capped", {{"AppleRawMaxCapacity", 5200}, {"DesignCapacity", 5000}}, 100},
        {"rounded half away from zero", {{"NominalChargeCapacity", 1845}, {"DesignCapacity", 2000}}, 92},
        {"design 0", {{"NominalChargeCapacity", 4500}, {"DesignCapacity", 0}}, std::nullopt},
        {"no design", {{"NominalChargeCapacity", 4500}}, std::nullopt},
        {"no capacity", {{"DesignCapacity", 5000}}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // minimal adds charge and cycles so that construction does not fail before health can be
        // worked out.
        EXPECT_EQ(readingOf(minimal(c.values)).healthPercent(), c.health);
    }
}

TEST(BatteryReading, AdapterOnlyWhilePluggedIn)
{
    const PowerSource::Port port {"USB-C", 1, "USB-PD", 3};
    const QVariantMap adapter {{"Name", "96W USB-C Power Adapter"}, {"Watts", 96}};
    const QVariantMap telemetry {{"SystemPowerIn", 60000}};

    // power is built only when ExternalConnected is true; it combines AdapterDetails, the
    // telemetry's SystemPowerIn and the port passed in.
    const BatteryReading plugged = readingOf(
        minimal({{"ExternalConnected", true}, {"AdapterDetails", adapter}, {"PowerTelemetryData", telemetry}}), port);
    ASSERT_TRUE(plugged.power.has_value());
    // The adapter's own figures and the input the telemetry measures, on the winning port.
    EXPECT_EQ(plugged.power->name, "96W USB-C Power Adapter");
    EXPECT_EQ(plugged.power->watts, 96);
    EXPECT_EQ(plugged.power->inputMilliwatts, 60000);
    EXPECT_EQ(plugged.power->port, port);
    // The signature joins five fields with bars and leaves absent ones empty, so a plugged-in
    // reading without details has the signature "||||".
    EXPECT_EQ(plugged.power->signature, "||96|96W USB-C Power Adapter|");

    const BatteryReading pluggedBare = readingOf(minimal({{"ExternalConnected", true}}));
    ASSERT_TRUE(pluggedBare.power.has_value());
    EXPECT_EQ(pluggedBare.power->signature, "||||");
    EXPECT_EQ(pluggedBare.power->port, std::nullopt);

    // Unplugged, power is absent even though AdapterDetails and a port are given.
    const BatteryReading unplugged = readingOf(minimal({{"ExternalConnected", false}, {"AdapterDetails", adapter}}), port);
    EXPECT_EQ(unplugged.power, std::nullopt);
}

TEST(BatteryReading, JsonLeavesOutWhatIsAbsentAndReadsBackTheStoredFields)
{
    const BatteryReading withoutVoltage = readingOf(minimal({{"Amperage", -1500}, {"Temperature", 3050}}));
    const nlohmann::ordered_json json = withoutVoltage;
    // Without a voltage there is no batteryMilliwatts key, and without capacities no healthPercent
    // key; false flags are still written.
    EXPECT_EQ(json.dump(), R"({"chargePercent":57,"isCharging":false,"isFullyCharged":false,"isPluggedIn":false,)"
                           R"("cycleCount":12,"amperageMA":-1500,"temperature":30.5})");

    const BatteryReading full = readingOf(minimal({{"Voltage", 12000}, {"Amperage", 1000}, {"ExternalConnected", true},
                                                   {"NominalChargeCapacity", 4500}, {"DesignCapacity", 5000}}),
                                          PowerSource::Port {"USB-C", 2, std::nullopt, std::nullopt});
    const nlohmann::ordered_json fullJson = full;
    // 12000 mV × 1000 mA gives 12000 mW, and 4500 of 5000 gives a health of 90.
    EXPECT_EQ(fullJson["batteryMilliwatts"], 12000);
    EXPECT_EQ(fullJson["healthPercent"], 90);
    // Decoding the JSON gives back a reading equal to the one encoded, port included.
    EXPECT_EQ(fullJson.get<BatteryReading>(), full);

    // The derived figures are worked out again, never read back.
    nlohmann::ordered_json edited = fullJson;
    edited["batteryMilliwatts"] = 1;
    edited["healthPercent"] = 1;
    EXPECT_EQ(edited.get<BatteryReading>(), full);

    nlohmann::ordered_json missing = fullJson;
    missing.erase("isPluggedIn");
    // isPluggedIn is required when decoding; its absence throws DecodingError instead of
    // defaulting to false.
    EXPECT_THROW(missing.get<BatteryReading>(), DecodingError);
}
} // namespace QUILLMERE_UNIT_ID
} // namespace
