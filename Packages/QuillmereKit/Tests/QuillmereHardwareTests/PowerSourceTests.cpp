/*
 * Tests PowerSource, which is built from an adapter's property dictionary, a telemetry dictionary
 * and an optional port, and also tests Port::winning, which picks the port from feature and
 * transport component dictionaries. The signature has five '|'-separated fields: family code,
 * adapter id, watts, name and offer menu. Its menu field lists every offer as voltage x current,
 * in menu order, even offers rejected from offeredVoltagesMV. The JSON tests check key order,
 * which fields are left out and that decoding needs the signature.
 */
#include "QuillmereHardware/PowerSource.h"

#include "QuillmereCore/Coding.h"

#include "BatteryTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

using namespace quillmere;

namespace {
namespace QUILLMERE_UNIT_ID {

namespace {

// An invalid QVariant leaves its key out entirely. This is how the "no current" case signs as
// "9000x".
QVariantMap offer(QVariant voltage, QVariant current)
{
    QVariantMap result;
    if (voltage.isValid())
        result.insert("MaxVoltage", voltage);
    if (current.isValid())
        result.insert("MaxCurrent", current);
    return result;
}

PowerSource adapterWithMenu(const QVariant& menu)
{
    return PowerSource(PropertyDictionary(QVariantMap {{"UsbHvcMenu", menu}}), {}, std::nullopt);
}

// The offer menu's part of the signature: what follows the fourth "|".
QString menuPart(const PowerSource& source)
{
    // section(u'|', 4) returns the fifth field through to the end. For example,
    // "-536854518|28699|96|96W USB-C Power Adapter|5000x3000,20500x4700" gives
    // "5000x3000,20500x4700", and "||||" gives an empty text.
    return source.signature.section(u'|', 4);
}

PropertyDictionary feature(QVariantMap values)
{
    return PropertyDictionary(std::move(values));
}

} // namespace

TEST(PowerSource, ReadsTheAdapterAndTelemetry)
{
    const PropertyDictionary adapter(QVariantMap {
        {"Name", " 96W USB-C Power Adapter\t"},
        {"Manufacturer", "Apple Inc."},
        {"Description", "pd charger"},
        {"Watts", qint64(96)},
        {"AdapterVoltage", qint64(20500)},
        {"Voltage", qint64(5000)},
        {"Current", qint64(4700)},
        {"FamilyCode", qint64(-536854518)},
        {"AdapterID", qint64(28699)},
        {"UsbHvcMenu", QVariantList {offer(qint64(5000), qint64(3000)), offer(qint64(20500), qint64(4700))}},
    });
    const PropertyDictionary telemetry(QVariantMap {{"SystemPowerIn", qint64(71420)}, {"SystemVoltageIn", qint64(20310)}});
    const PowerSource::Port port {"USB-C", 1, "USB-PD", 2};
    const PowerSource source(adapter, telemetry, port);

    // The name is trimmed of the leading space and the trailing tab.
    EXPECT_EQ(source.name, "96W USB-C Power Adapter");
    EXPECT_EQ(source.maker, "Apple Inc.");
    EXPECT_EQ(source.kind, "pd charger");
    EXPECT_EQ(source.watts, 96);
    EXPECT_EQ(source.voltageMV, 20500); // "AdapterVoltage" before "Voltage"
    EXPECT_EQ(source.currentMA, 4700);
    EXPECT_EQ(source.offeredVoltagesMV, (std::vector<std::int64_t> {5000, 20500}));
    EXPECT_EQ(source.inputMilliwatts, 71420);
    EXPECT_EQ(source.inputMV, 20310);
    EXPECT_EQ(source.port, port);
    EXPECT_EQ(source.signature, "-536854518|28699|96|96W USB-C Power Adapter|5000x3000,20500x4700");
}

TEST(PowerSource, EmptyAdapterHasNothingButSeparators)
{
    const PowerSource source({}, {}, std::nullopt);
    PowerSource expected;
    // With every field empty, the signature is just the four separators.
    expected.signature = "||||";
    EXPECT_EQ(source, expected);

    const nlohmann::ordered_json json = source;
    std::vector<std::string> keys;
    for (const auto& [key, value] : json.items())
        keys.push_back(key);
    // Only non-optional fields appear when their values are absent. offeredVoltagesMV is written
    // as an array even when it is empty.
    EXPECT_EQ(keys, (std::vector<std::string> {"name", "maker", "kind", "offeredVoltagesMV", "signature"}));
    EXPECT_TRUE(json["offeredVoltagesMV"].is_array());
}

TEST(PowerSource, OnlyValidOffersGiveVoltagesButEveryOfferSigns)
{
    struct Case {
        const char* name;
        QVariantList menu;
        std::vector<std::int64_t> voltages;
        const char* menuPart;
    };
    // From these cases, a valid offer has 5000 to 48000 mV in steps of 50 and 10 to 5000 mA in
    // steps of 10, both given as numbers. Voltages are deduplicated and sorted, while the menu
    // part keeps the repeats and the original order.
    const Case cases[] = {
        {"repeats are dropped, the rest sorted",
         {offer(qint64(20000), 3250), offer(qint64(5000), 3000), offer(qint64(9000), 3000), offer(qint64(15000), 3000),
          offer(qint64(20000), 4500)},
         {5000, 9000, 15000, 20000},
         "20000x3250,5000x3000,9000x3000,15000x3000,20000x4500"},
        {"the limits themselves are valid", {offer(qint64(5000), 1 * 10), offer(qint64(48000), 5000)}, {5000, 48000},
         "5000x10,48000x5000"},
        {"below 5000 mV", {offer(qint64(4999), 3000)}, {}, "4999x3000"},
        {"above 48000 mV", {offer(qint64(48050), 3000)}, {}, "48050x3000"},
        {"not a multiple of 50 mV", {offer(qint64(9025), 3000)}, {}, "9025x3000"},
        {"0 mA", {offer(qint64(9000), 0)}, {}, "9000x0"},
        {"above 5000 mA", {offer(qint64(9000), 5010)}, {}, "9000x5010"},
        {"not a multiple of 10 mA", {offer(qint64(9000), 3005)}, {}, "9000x3005"},
        {"no current", {offer(qint64(9000), QVariant())}, {}, "9000x"},
        {"current as text", {offer(qint64(9000), QString("3000"))}, {}, "9000x3000"},
        {"an element that is no dictionary empties the menu", {offer(qint64(9000), 3000), qint64(5)}, {}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const PowerSource source = adapterWithMenu(c.menu);
        EXPECT_EQ(source.offeredVoltagesMV, c.voltages);
        EXPECT_EQ(menuPart(source), c.menuPart);
    }
}

TEST(PowerSource, FallsBackAndDropsFiguresThatAreNotThere)
{
    // The plain "Voltage" key is used because "AdapterVoltage" is absent. A power of 0 and a
    // voltage of -1 are both dropped.
    const PowerSource source(PropertyDictionary(QVariantMap {{"Voltage", qint64(20000)}, {"Watts", QString("96")}}),
                             PropertyDictionary(QVariantMap {{"SystemPowerIn", qint64(0)}, {"SystemVoltageIn", qint64(-1)}}),
                             std::nullopt);
    EXPECT_EQ(source.voltageMV, 20000);
    EXPECT_EQ(source.watts, std::nullopt); // a text is no number
    EXPECT_EQ(source.inputMilliwatts, std::nullopt);
    EXPECT_EQ(source.inputMV, std::nullopt);
    // text() takes a trimmed text too, so the signature keeps what the adapter said.
    EXPECT_EQ(source.signature, "||96||");
}

TEST(PowerSourcePort, WinningFeatureAndItsTransportComponent)
{
    const QVariantMap won {{"Voltage (mV)", qint64(20500)}};
    struct Case {
        const char* name;
        std::vector<PropertyDictionary> features;
        std::vector<PropertyDictionary> components;
        std::optional<PowerSource::Port> expected;
    };
    // Only the last two components match port 1 of type USB-C, and the first of those supplies the
    // revision 2 expected below.
    const std::vector<PropertyDictionary> usbC1Components {
        feature({{"ParentPortNumber", qint64(1)}, {"ParentPortTypeDescription", "MagSafe 3"}, {"Specification Revision", 3}}),
        feature({{"ParentPortNumber", qint64(2)}, {"ParentPortTypeDescription", "USB-C"}, {"Specification Revision", 3}}),
        feature({{"ParentPortNumber", qint64(1)}, {"ParentPortTypeDescription", "USB-C"}, {"Specification Revision", 2}}),
        feature({{"ParentPortNumber", qint64(1)}, {"ParentPortTypeDescription", "USB-C"}, {"Specification Revision", 1}}),
    };
    // A feature wins only when its WinningPowerSourceOption is a non-empty dictionary. The port
    // then takes the feature's number, type and PowerSourceName, plus the revision of the first
    // component whose number and type both match.
    const Case cases[] = {
        {"no features", {}, usbC1Components, std::nullopt},
        {"no feature has won",
         {feature({{"ParentPortNumber", 1}}), feature({{"WinningPowerSourceOption", QVariantMap {}}}),
          feature({{"WinningPowerSourceOption", "USB-PD"}})},
         usbC1Components,
         std::nullopt},
        {"the first winner, matched by number and type",
         {feature({{"ParentPortNumber", 2}, {"WinningPowerSourceOption", QVariantMap {}}}),
          feature({{"ParentPortNumber", 1}, {"ParentPortTypeDescription", "USB-C"}, {"PowerSourceName", "USB-PD"},
                   {"WinningPowerSourceOption", won}}),
          feature({{"ParentPortNumber", 2}, {"ParentPortTypeDescription", "USB-C"}, {"WinningPowerSourceOption", won}})},
         usbC1Components,
         PowerSource::Port {"USB-C", 1, "USB-PD", 2}},
        {"no transport components",
         {feature({{"ParentPortNumber", 1}, {"ParentPortTypeDescription", "USB-C"}, {"WinningPowerSourceOption", won}})},
         {},
         PowerSource::Port {"USB-C", 1, std::nullopt, std::nullopt}},
        {"an absent type matches only an absent type",
         {feature({{"ParentPortNumber", 2}, {"WinningPowerSourceOption", won}})},
         {feature({{"ParentPortNumber", 2}, {"ParentPortTypeDescription", "USB-C"}, {"Specification Revision", 3}}),
          feature({{"ParentPortNumber", 2}, {"Specification Revision", 2}})},
         PowerSource::Port {std::nullopt, 2, std::nullopt, 2}},
        {"an absent number matches only an absent number",
         {feature({{"ParentPortTypeDescription", "USB-C"}, {"WinningPowerSourceOption", won}})},
         {feature({{"ParentPortNumber", 0}, {"ParentPortTypeDescription", "USB-C"}, {"Specification Revision", 3}}),
          feature({{"ParentPortNumber", "0"}, {"ParentPortTypeDescription", "USB-C"}, {"Specification Revision", 2}})},
         PowerSource::Port {"USB-C", std::nullopt, std::nullopt, 2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PowerSource::Port::winning(c.features, c.components), c.expected);
    }
}

TEST(PowerSource, JsonRoundTripKeepsEveryField)
{
    const PowerSource source(
        PropertyDictionary(QVariantMap {{"Name", "Travel charger"}, {"Watts", 65}, {"Current", 3250},
                                        {"UsbHvcMenu", QVariantList {offer(qint64(20000), 3250)}}}),
        PropertyDictionary(QVariantMap {{"SystemPowerIn", 40000}}), PowerSource::Port {"USB-C", 3, std::nullopt, 3});
    const nlohmann::ordered_json json = source;
    EXPECT_EQ(json.dump(),
              R"({"name":"Travel charger","maker":"","kind":"","watts":65,"currentMA":3250,)"
              R"("offeredVoltagesMV":[20000],"inputMilliwatts":40000,)"
              R"("port":{"kind":"USB-C","number":3,"pdRevision":3},"signature":"||65|Travel charger|20000x3250"})");
    EXPECT_EQ(json.get<PowerSource>(), source);

    nlohmann::ordered_json withoutSignature = json;
    withoutSignature.erase("signature");
    // Decoding requires the signature: without it, get() throws DecodingError instead of
    // recomputing the signature.
    EXPECT_THROW(withoutSignature.get<PowerSource>(), DecodingError);
}
} // namespace QUILLMERE_UNIT_ID
} // namespace
