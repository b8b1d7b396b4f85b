/*
 * Tests CurrentReading, the charger and temperature records it holds, and the PowerMode and
 * PowerEventKind words. All JSON goes through nlohmann ordered_json, so key order is kept. The
 * pluggedIn and unplugged samples are compared byte for byte with golden fixtures and decoded
 * back. Other tests build readings through the constructor and check which figures it keeps, how
 * absent figures are written, which JSON changes decoding accepts via expectDecoding, the
 * charge-limit rule and the local-time text.
 */
#include "QuillmereCore/CurrentReading.h"
#include "QuillmereCore/PowerMode.h"

#include "DecodingCases.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

#include <limits>

using namespace quillmere;
namespace {
namespace QUILLMERE_UNIT_ID {

using Json = nlohmann::ordered_json;

namespace {

CurrentReading::Charger desk()
{
    // A charger with every field filled. The nickname holds a quotation mark, a slash and Arabic
    // text, so the golden files also check how such text is escaped.
    return {.name = "140W USB-C Power Adapter",
            .maker = "Apple Inc.",
            .kind = "pd charger",
            .voltageMV = 28000,
            .currentMA = 4990,
            .watts = 140,
            .profiles = {5000, 9000, 15000, 20000, 28000},
            .inputMW = 58859,
            .inputMV = 27950,
            .port = "USB-C",
            .portNumber = 2,
            .protocol = "PD",
            .pdRevision = 3,
            .signature = "Apple Inc./140W USB-C Power Adapter/0x7019",
            .nickname = "Desk \"big\" one / شاحن"};
}

// Charging at 78 % on the big adapter, every figure known.
CurrentReading pluggedIn()
{
    // The charger goes in through the constructor, and the battery figures are set afterwards as
    // optional members. A chargeLimit of 80 with charge 78 is two below the limit, which the
    // held-at-limit rule counts as not held.
    CurrentReading reading(1785319384, "2026-07-29T12:03:04+02:00", 99, 67, "Normal", 78, true, false, true, desk(),
                           {.chip = 52.4, .battery = 31.25, .ssd = 38.0});
    reading.remainingMAh = 6578;
    reading.fullMAh = 8542;
    reading.nominalMAh = 8786;
    reading.designMAh = 8579;
    reading.voltageMV = 12679;
    reading.amperageMA = 3702;
    reading.batteryMW = 18427;
    reading.systemMW = 40432;
    reading.notChargingReason = 0;
    reading.thermal = 0;
    reading.thermalLimitedS = 0;
    reading.designCycles = 1000;
    reading.chargeLimit = 80;
    reading.chargeLimitAvailable = true;
    return reading;
}

// On battery, with a charger passed that must be dropped, and half the figures unknown.
CurrentReading unplugged()
{
    // plugged is false while desk() is passed, so the constructor must drop the charger. Members
    // left unset stay empty.
    CurrentReading reading(1785276000, "2026-07-28T18:30:00-03:30", 97, 212, "Normal", 79, false, false, false,
                           desk(), {.chip = 61.2});
    reading.remainingMAh = 4890;
    reading.designMAh = 6249;
    reading.voltageMV = 12102;
    reading.amperageMA = -2335;
    reading.batteryMW = -28258;
    reading.thermal = 2;
    reading.chargeLimitAvailable = false;
    return reading;
}

CurrentReading decode(const Json& json)
{
    return json.get<CurrentReading>();
}

} // namespace

TEST(CurrentReading, EncodesExactlyAsPublishedAndDecodesBack)
{
    struct Case {
        const char* fixture;
        CurrentReading reading;
    };
    const Case cases[] = {{"current-reading-plugged.json", pluggedIn()},
                          {"current-reading-unplugged.json", unplugged()}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fixture);
        const QByteArray golden = test::readFile(test::fixturePath(c.fixture));
        // dump(2) indents by two spaces and adds no final newline, so one is appended before
        // comparing with the fixture bytes. The byte comparison depends on ordered_json keeping
        // keys in the order the encoder writes them.
        EXPECT_EQ(QByteArray::fromStdString(Json(c.reading).dump(2)) + '\n', golden);
        EXPECT_EQ(decode(Json::parse(golden.constBegin(), golden.constEnd())), c.reading);
    }
}

// The constructor keeps the charger only when plugged is true and one is passed. adapter is the
// charger's name, never its nickname, and watts is the rating as text, so 140 gives the text 140.
// With no charger or no rating, both are empty text, and source encodes as null whenever the
// charger was dropped.
TEST(CurrentReading, KeepsTheChargerOnlyWhenPluggedIn)
{
    CurrentReading::Charger unrated = desk();
    unrated.watts = std::nullopt;
    struct Case {
        const char* name;
        bool plugged;
        std::optional<CurrentReading::Charger> charger;
        bool keeps;
        const char* adapter;
        const char* watts;
    };
    const Case cases[] = {
        {"unplugged drops a passed charger", false, desk(), false, "", ""},
        {"plugged without a charger", true, std::nullopt, false, "", ""},
        {"plugged, adapter is the name, never the nickname", true, desk(), true, "140W USB-C Power Adapter", "140"},
        {"plugged, unrated adapter", true, unrated, true, "140W USB-C Power Adapter", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const CurrentReading reading(100, "t", 100, 1, "Normal", 50, false, false, c.plugged, c.charger, {});
        EXPECT_EQ(reading.source.has_value(), c.keeps);
        EXPECT_EQ(reading.adapter, c.adapter);
        EXPECT_EQ(reading.watts, c.watts);
        const Json json = reading;
        EXPECT_EQ(json.at("source").is_null(), !c.keeps);
        EXPECT_EQ(json.at("adapter"), c.adapter);
        EXPECT_EQ(json.at("watts"), c.watts);
    }
}

TEST(CurrentReading, WritesEveryAbsentFigureAsNull)
{
    // A plugged reading with no charger and no figures set. Every optional figure must still
    // appear as a key holding null, while temps with no readings is an empty object.
    const Json json = CurrentReading(100, "t", 100, 1, "Normal", 50, false, false, true, std::nullopt, {});
    for (const char* key : {"source", "remaining_mah", "full_mah", "nominal_mah", "design_mah", "voltage_mv",
                            "amperage_ma", "battery_mw", "system_mw", "not_charging_reason", "thermal",
                            "thermal_limited_s", "design_cycles", "charge_limit", "charge_limit_available"}) {
        SCOPED_TRACE(key);
        ASSERT_TRUE(json.contains(key));
        EXPECT_TRUE(json.at(key).is_null());
    }
    EXPECT_EQ(json.at("temps"), Json::object());
    // Inside temps the rule differs: absent temperatures are left out rather than written as null,
    // so only chip appears.
    EXPECT_EQ(Json(CurrentReading::Temperatures{.chip = 48.5}).dump(), R"({"chip":48.5})");
}

TEST(CurrentReading, DecodesOnlyWithItsRequiredKeys)
{
    // Each case changes one copy of the full plugged-in reading. Optional figures and the charger
    // port may be missing, and unknown keys are ignored. temps, watts, ts and the charger
    // signature are required, and types are checked strictly: charge must be an integer, health
    // cannot be 99.5, and watts must be text.
    const Json full = pluggedIn();
    test::expectDecoding<CurrentReading>(full, {
        {"optional figures missing", [](Json& j) { j.erase("remaining_mah"); j.erase("source"); }, true},
        {"unknown keys", [](Json& j) { j["future"] = 1; }, true},
        {"null temperature", [](Json& j) { j["temps"]["ssd"] = nullptr; }, true},
        {"charger without its port", [](Json& j) { j["source"].erase("port"); }, true},
        {"temps missing", [](Json& j) { j.erase("temps"); }, false},
        {"watts missing", [](Json& j) { j.erase("watts"); }, false},
        {"ts null", [](Json& j) { j["ts"] = nullptr; }, false},
        {"charge a Boolean", [](Json& j) { j["charge"] = true; }, false},
        {"health a fraction", [](Json& j) { j["health"] = 99.5; }, false},
        {"watts a number", [](Json& j) { j["watts"] = 140; }, false},
        {"plugged a number", [](Json& j) { j["plugged"] = 1; }, false},
        {"charger without a signature", [](Json& j) { j["source"].erase("signature"); }, false},
        {"profiles of texts", [](Json& j) { j["source"]["profiles"] = {"5V"}; }, false},
        {"temperature a text", [](Json& j) { j["temps"]["chip"] = "hot"; }, false},
        {"not an object", [](Json& j) { j = Json::array(); }, false},
    });
    Json partial = full;
    partial.erase("remaining_mah");
    partial.erase("source");
    // Missing keys decode to nullopt while the other figures keep their values.
    const CurrentReading reading = decode(partial);
    EXPECT_EQ(reading.remainingMAh, std::nullopt);
    EXPECT_EQ(reading.source, std::nullopt);
    EXPECT_EQ(reading.fullMAh, 8542);
}

TEST(CurrentReading, KnowsWhenChargingIsHeldAtTheLimit)
{
    struct Case {
        const char* name;
        bool plugged, charging, full;
        std::optional<std::int64_t> limit;
        std::int64_t charge;
        bool held;
    };
    // Held means plugged, not charging, not full, a limit known, and charge no more than one below
    // the limit. With limit 80, charges 79, 80 and 85 are held and 78 is not.
    const Case cases[] = {
        {"one below the limit", true, false, false, 80, 79, true},
        {"at the limit", true, false, false, 80, 80, true},
        {"above the limit", true, false, false, 80, 85, true},
        {"two below", true, false, false, 80, 78, false},
        {"charging", true, true, false, 80, 79, false},
        {"no limit", true, false, false, std::nullopt, 79, false},
        {"full", true, false, true, 80, 80, false},
        {"unplugged", false, false, false, 80, 80, false},
        // Limits as a decoded file may carry them: no overflow, no wrong answer.
        {"the smallest limit", true, false, false, std::numeric_limits<std::int64_t>::min(), 0, true},
        {"the largest limit, far below", true, false, false, std::numeric_limits<std::int64_t>::max(), 0, false},
        {"the smallest limit, the smallest charge", true, false, false, std::numeric_limits<std::int64_t>::min(),
         std::numeric_limits<std::int64_t>::min(), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CurrentReading reading(0, "", 100, 0, "Normal", c.charge, c.charging, c.full, c.plugged, std::nullopt, {});
        // With the limit at the smallest int64, computing the limit minus one would overflow. The
        // expected results, true for charge 0 and for the smallest charge, pin the answer for such
        // decoded values.
        reading.chargeLimit = c.limit;
        EXPECT_EQ(reading.isHeldAtChargeLimit(), c.held);
    }
    // mode() follows powerMode: the plugged-in sample is charging and the unplugged one is on
    // battery.
    EXPECT_EQ(pluggedIn().mode(), PowerMode::charging);
    EXPECT_EQ(unplugged().mode(), PowerMode::onBattery);
}

TEST(CurrentReading, WritesLocalTimeWithANumericOffset)
{
    const std::int64_t ts = 1785319384; // 2026-07-29 10:03:04 UTC
    struct Case {
        const char* name;
        QTimeZone zone;
        std::int64_t ts;
        const char* expected;
    };
    // localTimeText writes the wall time in the given zone with a numeric offset, never Z.
    // QTimeZone(seconds) builds a fixed-offset zone: 5 * 3600 + 1800 is 19800 s, so 10:03:04 UTC
    // becomes 15:33:04+05:30. A negative offset can move the text to the previous day.
    const Case cases[] = {
        {"UTC is +00:00, not Z", QTimeZone::utc(), ts, "2026-07-29T10:03:04+00:00"},
        {"half-hour east", QTimeZone(5 * 3600 + 1800), ts, "2026-07-29T15:33:04+05:30"},
        {"half-hour west, previous day", QTimeZone(-(3 * 3600 + 1800)), 1785276000, "2026-07-28T18:30:00-03:30"},
        {"Berlin summer", QTimeZone("Europe/Berlin"), ts, "2026-07-29T12:03:04+02:00"},
        {"Berlin winter", QTimeZone("Europe/Berlin"), 1798761600, "2027-01-01T01:00:00+01:00"},
        {"Cairo", QTimeZone("Africa/Cairo"), 1767225600, "2026-01-01T02:00:00+02:00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Named zones need the system time-zone data. ASSERT stops the test before comparing if a
        // zone is invalid.
        ASSERT_TRUE(c.zone.isValid());
        EXPECT_EQ(CurrentReading::localTimeText(c.ts, c.zone), c.expected);
    }
}

TEST(PowerMode, FollowsTheFlagsInOrder)
{
    struct Case {
        bool plugged, charging, full;
        PowerMode mode;
    };
    // Plugged decides first: unplugged is on battery whatever the other flags say. Plugged and
    // charging is charging even when full, full counts only when not charging, and anything else
    // is not charging. isPluggedIn must agree with the plugged flag for every mode.
    const Case cases[] = {
        {false, true, true, PowerMode::onBattery},    {false, false, false, PowerMode::onBattery},
        {true, true, true, PowerMode::charging},      {true, true, false, PowerMode::charging},
        {true, false, true, PowerMode::fullyCharged}, {true, false, false, PowerMode::notCharging},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.plugged << c.charging << c.full);
        EXPECT_EQ(powerMode(c.plugged, c.charging, c.full), c.mode);
        EXPECT_EQ(isPluggedIn(c.mode), c.plugged);
    }
}

TEST(PowerMode, StoresItsFixedWordsOnly)
{
    QStringList modes;
    // Stored words differ from the enum names, so fullyCharged is stored as full, and they are
    // matched by exact case. allPowerModes and allPowerEventKinds must list the values in the
    // shown order. Both json types encode the same way, and a wrong word or a number raises
    // DecodingError.
    for (PowerMode mode : allPowerModes)
        modes.append(rawWord(mode));
    EXPECT_EQ(modes, QStringList({"battery", "charging", "full", "not_charging"}));
    QStringList kinds;
    for (PowerEventKind kind : allPowerEventKinds)
        kinds.append(rawWord(kind));
    EXPECT_EQ(kinds, QStringList({"Sleep", "Wake", "DarkWake", "DisplayOff", "DisplayOn"}));

    EXPECT_EQ(powerModeFromWord("full"), PowerMode::fullyCharged);
    for (const char* word : {"fullyCharged", "onBattery", "FULL", "not-charging", ""})
        EXPECT_EQ(powerModeFromWord(word), std::nullopt) << word;
    EXPECT_EQ(powerEventKindFromWord("DarkWake"), PowerEventKind::darkWake);
    for (const char* word : {"darkwake", "DARKWAKE", "darkWake"})
        EXPECT_EQ(powerEventKindFromWord(word), std::nullopt) << word;

    EXPECT_EQ(Json(PowerMode::notCharging).dump(), R"("not_charging")");
    EXPECT_EQ(nlohmann::json(PowerEventKind::displayOn).dump(), R"("DisplayOn")");
    EXPECT_EQ(Json::parse(R"("Wake")").get<PowerEventKind>(), PowerEventKind::wake);
    EXPECT_THROW(Json::parse(R"("wake")").get<PowerEventKind>(), DecodingError);
    EXPECT_THROW(Json::parse("2").get<PowerMode>(), DecodingError);
}
} // namespace QUILLMERE_UNIT_ID
} // namespace
