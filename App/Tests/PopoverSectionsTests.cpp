/*
 * Tests the value types behind the popover sections without any QML. AdapterFigures is built from
 * a stored reading or a live one, eased towards earlier figures and compared; AdapterSection turns
 * figures into texts, a gauge and a status tone; BatteryFigures and BatterySection give the
 * battery rows and capacity bar; TopAppsSection gives bar widths and friendly names. Each section
 * is built from figures, a Strings object for the language and, where counts are grouped, a
 * QLocale. The tests compare texts exactly, including the minus sign, em dash and middle dot
 * characters.
 */
#include "PopoverFixture.h"

#include "AdapterFigures.h"
#include "AdapterSection.h"
#include "BatteryFigures.h"
#include "BatterySection.h"
#include "TopAppsSection.h"

#include "QuillmereCore/ProcessNames.h"

#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace quillmere;

namespace {
namespace QUILLMERE_UNIT_ID {

namespace {

// Formatting locale for numbers, separate from the language of the words; US English groups 1234
// as 1,234.
const QLocale english(QLocale::English, QLocale::UnitedStates);
const Strings inEnglish(Language::english);
const Strings inArabic(Language::arabic);

// Figures with a fixed adapter name and only the input and rated watts set; every other field
// stays empty unless a test fills it.
AdapterFigures figures(std::optional<double> input, std::optional<std::int64_t> rated)
{
    AdapterFigures f;
    f.name = QStringLiteral("96W USB-C Power Adapter");
    f.inputWatts = input;
    f.ratedWatts = rated;
    return f;
}

// Returns the value of the first row with this name, or the marker text <no row>, so a missing row
// shows plainly in a failure message.
QString rowValue(const std::vector<SectionRow>& rows, const char* name)
{
    for (const SectionRow& row : rows) {
        if (row.name == QLatin1String(name))
            return row.value;
    }
    return QStringLiteral("<no row>");
}

} // namespace

// fromSnapshot needs the reading to be plugged in and to have a source; fromReading needs
// isPluggedIn and a power record. Snapshot milliwatts are divided by 1000, so 12345 mW becomes
// 12.345 W for the computer and -500 mW becomes -0.5 W for the battery.
TEST(AdapterFigures, ComeOnlyFromAReadingOnTheAdapterWithItsRecord)
{
    CurrentReading plugged;
    plugged.plugged = true;
    plugged.source = test::charger();
    plugged.source->nickname = QStringLiteral("Desk");
    plugged.systemMW = 12345;
    plugged.batteryMW = -500;
    const std::optional<AdapterFigures> made = AdapterFigures::fromSnapshot(plugged);
    ASSERT_TRUE(made);
    // The adapter's own name, never the user's nickname.
    EXPECT_EQ(made->name, QStringLiteral("96W USB-C Power Adapter"));
    EXPECT_EQ(made->port, QStringLiteral("USB-C"));
    // 27430 mW and 20000 mV become 27.43 W and 20.0 V.
    EXPECT_EQ(made->inputWatts, 27.43);
    EXPECT_EQ(made->inputVolts, 20.0);
    EXPECT_EQ(made->ratedWatts, 96);
    EXPECT_EQ(made->macWatts, 12.345);
    EXPECT_EQ(made->batteryWatts, -0.5);

    // Each copy differs from plugged in a single field, so each check tests one condition.
    CurrentReading unplugged = plugged;
    unplugged.plugged = false;
    EXPECT_FALSE(AdapterFigures::fromSnapshot(unplugged)) << "a reading off the adapter still carrying a charger";
    CurrentReading noCharger = plugged;
    noCharger.source.reset();
    EXPECT_FALSE(AdapterFigures::fromSnapshot(noCharger));

    BatteryReading live;
    live.isPluggedIn = true;
    EXPECT_FALSE(AdapterFigures::fromReading(live)) << "plugged in without a power source";
    PowerSource power;
    power.name = QStringLiteral("Charger");
    power.inputMilliwatts = 30000;
    power.inputMV = 15000;
    power.port = PowerSource::Port {QStringLiteral("USB-C"), 1, std::nullopt, std::nullopt};
    live.power = power;
    live.voltageMV = 12000;
    live.amperageMA = 1250;
    // From a live reading, 15.0 W of battery power matches 12 V times 1.25 A, and no computer
    // watts are given.
    const std::optional<AdapterFigures> fromLive = AdapterFigures::fromReading(live);
    ASSERT_TRUE(fromLive);
    EXPECT_EQ(fromLive->port, QStringLiteral("USB-C"));
    EXPECT_EQ(fromLive->batteryWatts, 15.0);
    EXPECT_FALSE(fromLive->macWatts);
    // Without a port record the figures still exist, but they carry no port.
    live.power->port.reset();
    EXPECT_FALSE(AdapterFigures::fromReading(live)->port);
    live.isPluggedIn = false;
    EXPECT_FALSE(AdapterFigures::fromReading(live));
}

// milliamps is watts over volts times 1000, with a half rounding up: 9.99 W at 20 V is 499.5 mA
// and gives 500, while 9.9898 W is 499.49 mA and gives 499. It is empty when either figure is
// missing, when the voltage is 0 or negative, or when the watts are NaN.
TEST(AdapterFigures, MilliampsNeedBothFiguresAndAPositiveVoltage)
{
    struct Case { const char* name; std::optional<double> watts; std::optional<double> volts; std::optional<std::int64_t> milliamps; };
    const Case cases[] = {
        {"20 W at 20 V", 20.0, 20.0, 1000},
        {"499.5 rounds up", 9.99, 20.0, 500},
        {"just below a half", 9.9898, 20.0, 499},
        {"no voltage", 20.0, std::nullopt, std::nullopt},
        {"no power", std::nullopt, 20.0, std::nullopt},
        {"0 V", 20.0, 0.0, std::nullopt},
        {"negative voltage", 20.0, -5.0, std::nullopt},
        {"not a number", std::nan(""), 20.0, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AdapterFigures f = figures(c.watts, std::nullopt);
        f.inputVolts = c.volts;
        EXPECT_EQ(f.milliamps(), c.milliamps);
    }
}

// Easing averages each watt figure with the one shown before: 60 and 30 give 45, then 45 and 30
// give 37.5. A figure absent before takes the new value, a figure absent now stays absent, the
// name and rating come from the new figures, and with nothing before, the new figures come back
// unchanged.
TEST(AdapterFigures, EasingMovesTheWattsHalfway)
{
    AdapterFigures before = figures(60.0, 96);
    before.macWatts = std::nullopt;
    before.batteryWatts = 10.0;
    AdapterFigures next = figures(30.0, 60);
    next.name = QStringLiteral("Other");
    next.macWatts = 12.0;
    next.batteryWatts = std::nullopt;

    const AdapterFigures once = next.eased(before);
    EXPECT_EQ(once.inputWatts, 45.0);
    EXPECT_EQ(once.macWatts, 12.0) << "nothing shown before: the new figure";
    EXPECT_FALSE(once.batteryWatts) << "no new figure: none";
    EXPECT_EQ(once.name, QStringLiteral("Other"));
    EXPECT_EQ(once.ratedWatts, 60);
    EXPECT_EQ(next.eased(once).inputWatts, 37.5);
    EXPECT_EQ(next.eased(std::nullopt), next);
}

// Equality covers the optional fields, so an empty port differs from a set one, and a NaN watt
// figure makes figures unequal even to themselves.
TEST(AdapterFigures, EqualityTellsAbsentFromPresent)
{
    AdapterFigures a = figures(20.0, 96);
    AdapterFigures b = a;
    EXPECT_EQ(a, b);
    b.port = QStringLiteral("USB-C");
    EXPECT_NE(a, b);
    a.inputWatts = std::nan("");
    EXPECT_NE(a, a) << "a figure that is not a number equals nothing";
}

// The power text is the input, to one decimal, over the rating. A missing input shows an em dash
// before the rating, and no figures at all show a lone dash. The gauge is input over rating, about
// 0.286 for 27.43 over 96, capped at 1.0; it is absent without both figures or with a rating of 0.
TEST(AdapterSection, PowerTextAndGauge)
{
    struct Case { const char* name; std::optional<double> input; std::optional<std::int64_t> rated; const char16_t* english;
                  const char16_t* arabic; std::optional<double> gauge; };
    const Case cases[] = {
        {"both", 27.43, 96, u"27.4 / 96 W", u"27.4 / 96 واط", 27.43 / 96},
        {"above the rating", 120.0, 96, u"120.0 / 96 W", u"120.0 / 96 واط", 1.0},
        {"only the input", 27.43, std::nullopt, u"27.4 W", u"27.4 واط", std::nullopt},
        {"only the rating", std::nullopt, 96, u"\u2014 / 96 W", u"\u2014 / 96 واط", std::nullopt},
        {"neither", std::nullopt, std::nullopt, u"\u2014", u"\u2014", std::nullopt},
        {"a rating of 0", 27.43, 0, u"27.4 / 0 W", u"27.4 / 0 واط", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const AdapterFigures f = figures(c.input, c.rated);
        // Mode, percentage and limit flag stay fixed here; only the power figures vary.
        const AdapterSection shown(f, PowerMode::charging, 50, false, inEnglish);
        EXPECT_EQ(shown.power.value, QString::fromUtf16(c.english));
        EXPECT_EQ(AdapterSection(f, PowerMode::charging, 50, false, inArabic).power.value, QString::fromUtf16(c.arabic));
        ASSERT_EQ(shown.gauge.has_value(), c.gauge.has_value());
        if (c.gauge) {
            EXPECT_DOUBLE_EQ(*shown.gauge, *c.gauge);
        }
    }
    // gaugeWidth scales the fraction by the track width with a floor of 4: 0.01/96 of 300 is about
    // 0.03 and is raised to 4, while 0.5 of 300 is 150.
    EXPECT_EQ(AdapterSection::gaugeWidth(0.01 / 96, 300), 4.0) << "the bar never vanishes";
    EXPECT_DOUBLE_EQ(AdapterSection::gaugeWidth(0.5, 300), 150.0);
}

// Current is input watts over volts, in mA with the locale's grouping, so 20 W at 0.02 V gives
// 1,000,000 mA. Voltage shows two decimals even at 0, while current needs a voltage above 0.
TEST(AdapterSection, RowsSplitAndStatus)
{
    AdapterFigures f = figures(20.0, 96);
    f.port = QStringLiteral("USB-C");
    f.inputVolts = 0.02;
    f.macWatts = 12.345;
    const AdapterSection grouped(f, PowerMode::charging, 50, false, inEnglish, english);
    EXPECT_EQ(grouped.current.value, QStringLiteral("1,000,000 mA"));
    EXPECT_EQ(grouped.voltage.value, QStringLiteral("0.02 V"));
    EXPECT_EQ(grouped.line, QStringLiteral("96W USB-C Power Adapter \u00B7 USB-C"));

    f.inputVolts = 0.0;
    const AdapterSection noVoltage(f, PowerMode::charging, 50, false, inEnglish, english);
    EXPECT_EQ(noVoltage.current.value, QStringLiteral("\u2014"));
    EXPECT_EQ(noVoltage.voltage.value, QStringLiteral("0.00 V"));
    f.inputVolts.reset();
    EXPECT_EQ(AdapterSection(f, PowerMode::charging, 50, false, inEnglish).voltage.value, QStringLiteral("\u2014"));

    // The split is absent at 0.05 W, at -3 W and without a battery figure, and at 0.06 W it reads
    // Mac 12.3 W · Battery 0.1 W; without computer watts it is absent as well.
    struct Split { std::optional<double> battery; std::optional<QString> line; };
    const Split splits[] = {
        {0.05, std::nullopt},
        {0.06, QStringLiteral("Mac 12.3 W \u00B7 Battery 0.1 W")},
        {-3.0, std::nullopt},
        {std::nullopt, std::nullopt},
    };
    for (const Split& s : splits) {
        f.batteryWatts = s.battery;
        EXPECT_EQ(AdapterSection(f, PowerMode::charging, 50, false, inEnglish).split, s.line);
    }
    f.macWatts.reset();
    f.batteryWatts = 10.0;
    EXPECT_FALSE(AdapterSection(f, PowerMode::charging, 50, false, inEnglish).split);

    // Full and charging use the accent tone, as does not charging at the limit; not charging away
    // from the limit uses amber. The 80 passed in fills the percentage in both not-charging texts.
    struct Status { PowerMode mode; bool atLimit; const char16_t* english; const char16_t* arabic; AdapterSection::Tone tone; };
    const Status statuses[] = {
        {PowerMode::fullyCharged, false, u"Full", u"ممتلئة", AdapterSection::Tone::accent},
        {PowerMode::charging, false, u"Yes", u"نعم", AdapterSection::Tone::accent},
        {PowerMode::notCharging, true, u"At 80% limit", u"عند حد الشحن 80%", AdapterSection::Tone::accent},
        {PowerMode::notCharging, false, u"Not charging at 80%", u"لا يشحن عند 80%", AdapterSection::Tone::amber},
    };
    for (const Status& s : statuses) {
        SCOPED_TRACE(QString::fromUtf16(s.english).toStdString());
        const AdapterSection section(f, s.mode, 80, s.atLimit, inEnglish);
        EXPECT_EQ(section.charging.value, QString::fromUtf16(s.english));
        EXPECT_EQ(section.chargingTone, s.tone);
        EXPECT_EQ(AdapterSection(f, s.mode, 80, s.atLimit, inArabic).charging.value, QString::fromUtf16(s.arabic));
    }
    // The row title is given in the section's language, like its value.
    EXPECT_EQ(AdapterSection(f, PowerMode::charging, 80, false, inArabic).charging.title, QStringLiteral("الشحن"));
}

// The header joins name and port with a middle dot and drops either part when it is missing or
// empty, so with neither the line is empty.
TEST(AdapterSection, HeaderLineLeavesOutWhatIsMissing)
{
    struct Case { const char* name; const char* adapterName; std::optional<QString> port; const char* line; };
    const Case cases[] = {
        {"name and port", "Charger", QStringLiteral("USB-C"), "Charger \u00B7 USB-C"},
        {"no port", "Charger", std::nullopt, "Charger"},
        {"empty name", "", QStringLiteral("USB-C"), "USB-C"},
        {"neither", "", std::nullopt, ""},
        {"empty port", "Charger", QString(), "Charger"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AdapterFigures f;
        f.name = QString::fromUtf8(c.adapterName);
        f.port = c.port;
        EXPECT_EQ(AdapterSection(f, PowerMode::charging, 50, false, inEnglish).line, QString::fromUtf8(c.line));
    }
}

// fromSnapshot takes the nominal capacity when present and falls back to the full-charge one,
// giving 4500 without nominal, 4400 once it is set, and none when both are absent; 12345 mV
// becomes 12.345 V. updated() keeps capacities and cycles from the snapshot, takes voltage,
// current and time to full from the live reading even when they are absent there, and keeps the
// snapshot's temperature unless the live reading has one.
TEST(BatteryFigures, FromTheSnapshotAndUpdatedByALiveReading)
{
    CurrentReading reading;
    reading.fullMAh = 4500;
    reading.designMAh = 5000;
    reading.cycles = 412;
    reading.designCycles = 1000;
    reading.voltageMV = 12345;
    reading.amperageMA = -1234;
    reading.temps.battery = 31.5;
    const BatteryFigures snapshotFigures = BatteryFigures::fromSnapshot(reading);
    EXPECT_EQ(snapshotFigures.nominalMAh, 4500) << "the full-charge capacity stands in for the nominal one";
    EXPECT_EQ(snapshotFigures.volts, 12.345);
    EXPECT_EQ(snapshotFigures.milliamps, -1234);
    EXPECT_EQ(snapshotFigures.celsius, 31.5);
    EXPECT_FALSE(snapshotFigures.minutesToFull) << "only live readings carry it";
    reading.nominalMAh = 4400;
    EXPECT_EQ(BatteryFigures::fromSnapshot(reading).nominalMAh, 4400);
    reading.nominalMAh.reset();
    reading.fullMAh.reset();
    EXPECT_FALSE(BatteryFigures::fromSnapshot(reading).nominalMAh);

    BatteryReading live;
    // Live capacity and cycle values of 1 show that updated() ignores them.
    live.nominalMAh = 1;
    live.cycleCount = 1;
    live.amperageMA = 2000;
    live.minutesToFull = 42;
    const BatteryFigures updated = snapshotFigures.updated(live);
    EXPECT_EQ(updated.nominalMAh, 4500) << "capacities and cycles stay the agent's";
    EXPECT_EQ(updated.cycles, 412);
    EXPECT_FALSE(updated.volts) << "a live reading without a voltage shows none";
    EXPECT_EQ(updated.milliamps, 2000);
    EXPECT_EQ(updated.celsius, 31.5) << "a live reading without a temperature keeps the snapshot's";
    EXPECT_EQ(updated.minutesToFull, 42);
    live.temperature = 35.0;
    EXPECT_EQ(snapshotFigures.updated(live).celsius, 35.0);
}

// Current uses a real minus sign and the locale's grouping, even for the most negative 64-bit
// value, and an em dash when unknown.
TEST(BatterySection, RowsAndCapacity)
{
    struct Case { const char* name; std::optional<std::int64_t> milliamps; const char16_t* current; };
    const Case currents[] = {
        {"giving power", -1234, u"\u22121,234 mA"},
        {"nothing flows", 0, u"0 mA"},
        {"charging", 2500, u"2,500 mA"},
        {"unknown", std::nullopt, u"\u2014"},
        {"most negative", std::numeric_limits<std::int64_t>::min(), u"\u22129,223,372,036,854,775,808 mA"},
    };
    for (const Case& c : currents) {
        SCOPED_TRACE(c.name);
        BatteryFigures f;
        f.milliamps = c.milliamps;
        EXPECT_EQ(rowValue(BatterySection(f, inEnglish, english).rows, "current"), QString::fromUtf16(c.current));
    }

    // Voltage rounds to two decimals, so 12.3456 gives 12.35 V. Cycles show alone, or as 412 of
    // 1,000 when a design count exists. Temperature rounds to whole degrees, so 30.6 gives 31 °C,
    // and its row exists only with a reading, which takes the rows from 3 to 4.
    BatteryFigures f;
    f.cycles = 412;
    f.volts = 12.3456;
    BatterySection plain(f, inEnglish, english);
    EXPECT_EQ(rowValue(plain.rows, "cycles"), QStringLiteral("412"));
    EXPECT_EQ(rowValue(plain.rows, "voltage"), QStringLiteral("12.35 V"));
    EXPECT_EQ(rowValue(plain.rows, "temperature"), QStringLiteral("<no row>")) << "no temperature, no row";
    EXPECT_EQ(plain.rows.size(), 3U);
    f.designCycles = 1000;
    f.celsius = 30.6;
    f.volts.reset();
    BatterySection full(f, inEnglish, english);
    EXPECT_EQ(rowValue(full.rows, "cycles"), QStringLiteral("412 of 1,000"));
    EXPECT_EQ(rowValue(full.rows, "voltage"), QStringLiteral("\u2014"));
    EXPECT_EQ(rowValue(full.rows, "temperature"), QStringLiteral("31 °C"));
    EXPECT_EQ(rowValue(BatterySection(f, inArabic, english).rows, "cycles"), QStringLiteral("412 من 1,000"));
    f.cycles.reset();
    EXPECT_EQ(rowValue(BatterySection(f, inEnglish, english).rows, "cycles"), QStringLiteral("\u2014"));

    // The capacity fraction is nominal over design, capped at 1: 4500 over 5000 gives 0.9 and 4800
    // over 4382 gives 1.0. It is absent with a design of 0 or with either figure missing, while
    // the four rows stay.
    struct Capacity { const char* name; std::optional<std::int64_t> nominal; std::optional<std::int64_t> design;
                      std::optional<double> fraction; };
    const Capacity capacities[] = {
        {"worn", 4500, 5000, 0.9},
        {"above its design", 4800, 4382, 1.0},
        {"design 0", 4500, 0, std::nullopt},
        {"no design", 4500, std::nullopt, std::nullopt},
        {"no nominal", std::nullopt, 5000, std::nullopt},
    };
    for (const Capacity& c : capacities) {
        SCOPED_TRACE(c.name);
        f.nominalMAh = c.nominal;
        f.designMAh = c.design;
        const BatterySection section(f, inEnglish, english);
        ASSERT_EQ(section.capacity.has_value(), c.fraction.has_value());
        EXPECT_EQ(section.rows.size(), 4U) << "the rows show with or without the capacity";
        if (c.fraction) {
            EXPECT_DOUBLE_EQ(section.capacity->fraction, *c.fraction);
        }
    }
    // Both capacities are grouped by the locale and followed by mAh.
    f.nominalMAh = 4500;
    f.designMAh = 5000;
    const BatterySection section(f, inEnglish, english);
    EXPECT_EQ(section.capacity->maxValue, QStringLiteral("4,500 mAh"));
    EXPECT_EQ(section.capacity->designValue, QStringLiteral("5,000 mAh"));
    EXPECT_EQ(section.capacity->maxTitle, QStringLiteral("Max capacity"));
}

// Grouping follows the given locale, with none in C and a dot in German. With an Arabic locale the
// digits stay Latin, checked only at both ends because the separator between them may differ.
// Cycles without a design count are never grouped, so 1234 stays 1234 even in US English.
TEST(BatterySection, CountsFollowTheSystemLocaleWithLatinDigits)
{
    BatteryFigures f;
    f.milliamps = -1234;
    f.cycles = 1234;
    EXPECT_EQ(rowValue(BatterySection(f, inEnglish, QLocale::c()).rows, "current"), QStringLiteral("\u22121234 mA"));
    EXPECT_EQ(rowValue(BatterySection(f, inEnglish, QLocale(QLocale::German, QLocale::Germany)).rows, "current"),
              QStringLiteral("\u22121.234 mA"));
    const QString arabic = rowValue(BatterySection(f, inArabic, QLocale(QLocale::Arabic, QLocale::Egypt)).rows, "current");
    EXPECT_TRUE(arabic.startsWith(QStringLiteral("\u22121"))) << arabic.toStdString();
    EXPECT_TRUE(arabic.endsWith(QStringLiteral("234 mA"))) << arabic.toStdString();
    EXPECT_EQ(rowValue(BatterySection(f, inEnglish, english).rows, "cycles"), QStringLiteral("1234")) << "never grouped alone";
}

TEST(TopAppsSection, BarsScaleAgainstTheLargestFigure)
{
    const auto app = [](const char* name, double cpu, std::optional<double> power) {
        return WidgetSnapshot::TopApp {QString::fromUtf8(name), cpu, power, std::nullopt};
    };
    struct Case { const char* name; std::vector<WidgetSnapshot::TopApp> apps; std::vector<double> bars; QStringList figures; };
    const Case cases[] = {
        {"12, 3 and 0", {app("a", 0, 12.0), app("b", 0, 3.0), app("c", 0, 0.0)}, {54, 13.5, 3}, {"12.0", "3.0", "0.0"}},
        {"all near zero", {app("a", 0, 0.05), app("b", 0, 0.05)}, {27, 27}, {"0.1", "0.1"}},
        {"by cpu without power", {app("a", 8.0, std::nullopt), app("b", 0, 4.0)}, {54, 27}, {"8.0", "4.0"}},
        {"empty", {}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TopAppsSection section(c.apps, inEnglish);
        ASSERT_EQ(section.rows.size(), c.bars.size());
        for (std::size_t i = 0; i < c.bars.size(); ++i) {
            EXPECT_DOUBLE_EQ(section.rows[i].barWidth, c.bars[i]);
            EXPECT_EQ(section.rows[i].figure, c.figures[qsizetype(i)]);
        }
        EXPECT_EQ(section.title, QStringLiteral("Top apps"));
    }
}

// A known process gets a friendly name in each language from ProcessNames::plain while app keeps
// the raw name; an unknown name passes through unchanged.
TEST(TopAppsSection, FriendlyNamesInTheLanguageWithTheRawNameKept)
{
    const std::vector<WidgetSnapshot::TopApp> apps {
        {QStringLiteral("WindowServer"), 5, 5.0, std::nullopt},
        {QStringLiteral("some-unknown-tool"), 1, 1.0, std::nullopt},
    };
    for (const Language language : allLanguages) {
        const TopAppsSection section(apps, Strings(language));
        EXPECT_EQ(section.rows[0].name, ProcessNames::plain(QStringLiteral("WindowServer"), language));
        EXPECT_NE(section.rows[0].name, QStringLiteral("WindowServer")) << "a known process has a friendly name";
        EXPECT_EQ(section.rows[0].app, QStringLiteral("WindowServer"));
        EXPECT_EQ(section.rows[1].name, QStringLiteral("some-unknown-tool"));
    }
}
} // namespace QUILLMERE_UNIT_ID
} // namespace
