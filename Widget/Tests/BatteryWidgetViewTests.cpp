/*
 * Checks WidgetStrings lookups and the texts, colours and flags that BatteryWidgetView derives
 * from a widget snapshot. Each view is built through ViewAt, whose clock is a plain field that a
 * test can move. night builds an eight-hour night summary that ends at a chosen time. Most tests
 * run a table of cases under SCOPED_TRACE, so a failure names its row.
 */
#include "BatteryWidgetView.h"
#include "Palette.h"
#include "WidgetFixture.h"
#include "WidgetStrings.h"

#include "QuillmereCore/NightText.h"
#include "TestSupport/TestSupport.h"


#include <gtest/gtest.h>

#include <limits>

using namespace quillmere;

namespace {
namespace QUILLMERE_UNIT_ID {

namespace {

// A fixed reading time in seconds since 1970. Entry dates and night ends are set relative to it.
constexpr std::int64_t readingTime = 1797512700;

// A view of the snapshot at the entry's date, the clock standing at that date.
struct ViewAt {
    // now is declared before view, so it is set before the view is built. The lambda reads this
    // object's now, so assigning at.now moves the view's clock.
    ViewAt(std::optional<WidgetSnapshot> snapshot, double date, WidgetFamily family = WidgetFamily::systemSmall)
        : now(date)
        , view(BatteryEntry {date, std::move(snapshot)}, family, [this] { return now; })
    {
    }
    double now;
    BatteryWidgetView view;
};

NightSummary night(const char* verdict, std::int64_t toTs)
{
    NightSummary summary;
    summary.verdict = QString::fromLatin1(verdict);
    // Eight hours before its end, where there is room before it.
    summary.fromTs = toTs >= std::numeric_limits<std::int64_t>::min() + 8 * 3600 ? toTs - 8 * 3600 : toTs;
    summary.toTs = toTs;
    summary.seconds = 8 * 3600;
    summary.drain = 3;
    summary.usualPerHour = 0.5;
    return summary;
}

} // namespace

TEST(WidgetStrings, KeysGiveTheirTextInTheLanguageOrThemselves)
{
    struct Case {
        const char16_t* key;
        bool arabic;
        const char16_t* text;
    };
    // The Arabic row for the plug text spells some letters as escapes, and it must still equal the
    // table's text exactly.
    const Case cases[] = {
        {u"delayed", false, u"Reading delayed"},
        {u"delayed", true, u"القراءة متأخرة"},
        {u"device", true, u"ماك بوك"},
        {u"cycles.unit", true, u"دورة"},
        {u"connect", true, u"افتح Quillmere لربط الـ widget"},
        {u"Plugged in \u00B7 Not charging", false, u"Plugged in \u00B7 Not charging"},
        {u"Plugged in \u00B7 Not charging", true, u"مو\u0635\u0651ل \u00B7 الشحن متوقف"},
        {u"At charge limit", true, u"عند حد الشحن"},
        // Not in the table: unchanged in both languages, and keys are case-sensitive.
        {u"charging", true, u"charging"},
        {u"Charging at 90 W", false, u"Charging at 90 W"},
        {u"Charging at 90 W", true, u"Charging at 90 W"},
    };
    for (const Case& c : cases) {
        const QString key = QString::fromUtf16(c.key);
        SCOPED_TRACE(key.toStdString() + (c.arabic ? " (Arabic)" : ""));
        EXPECT_EQ(WidgetStrings {c.arabic}(key), QString::fromUtf16(c.text));
    }
}

TEST(BatteryWidgetView, TheReadingTurnsDelayedOneSecondPastItsLimit)
{
    struct Case {
        const char* name;
        double age;
        bool delayed;
        const char* ageText;
    };
    // The limit is 150 + 1800 = 1950 s. At 1950 s the age reads "32 min ago" (1950 / 60 = 32.5,
    // counted as 32 whole minutes), and at 1951 s it is delayed, with amber in place of mint and
    // tertiary.
    const Case cases[] = {
        {"just read", 0, false, "now"},
        {"at the limit", 150 + 1800, false, "32 min ago"},
        {"a second past it", 150 + 1801, true, "Reading delayed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ViewAt at(test::widgetSnapshot(readingTime), readingTime + c.age);
        EXPECT_EQ(at.view.delayed(), c.delayed);
        const QVariantMap header = at.view.headerMap();
        EXPECT_EQ(header.value(QStringLiteral("age")).toString(), QString::fromLatin1(c.ageText));
        EXPECT_EQ(header.value(QStringLiteral("dot")).value<QColor>(), c.delayed ? Palette::amber() : Palette::mint());
        EXPECT_EQ(header.value(QStringLiteral("ageColor")).value<QColor>(),
                  c.delayed ? Palette::amber() : Palette::tertiary());
    }
    // With no snapshot the reading always counts as delayed, the text runs left to right, and the
    // connect text is English.
    ViewAt none(std::nullopt, readingTime);
    EXPECT_TRUE(none.view.delayed());
    EXPECT_FALSE(none.view.rightToLeft());
    EXPECT_EQ(none.view.connectText(), QStringLiteral("Open Quillmere to connect the widget."));
}

TEST(BatteryWidgetView, TheAgeCountsInWholeUnitsWithLatinDigits)
{
    struct Case {
        double seconds;
        bool arabic;
        const char16_t* text;
    };
    // Ages under 60 s, negative ones included, read "now". Larger ages count whole minutes, then
    // hours from 3600 s, then days from 86400 s. In Arabic the unit's word changes with the count,
    // as the rows for 1, 5 and 11 minutes and for 2 and 3 hours show.
    const Case cases[] = {
        {-30, false, u"now"},
        {59.9, false, u"now"},
        {60, false, u"1 min ago"},
        {1950, false, u"32 min ago"},
        {3600, false, u"1 hr ago"},
        {86400, false, u"1 day ago"},
        {3 * 86400, false, u"3 days ago"},
        {30, true, u"الآن"},
        {60, true, u"قبل 1 دقيقة"},
        {5 * 60, true, u"قبل 5 دقائق"},
        {11 * 60, true, u"قبل 11 دقيقة"},
        {2 * 3600, true, u"قبل 2 ساعة"},
        {3 * 3600, true, u"قبل 3 ساعات"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seconds);
        EXPECT_EQ(BatteryWidgetView::ageText(c.seconds, c.arabic), QString::fromUtf16(c.text));
    }
    // A NaN age reads "now".
    EXPECT_EQ(BatteryWidgetView::ageText(std::numeric_limits<double>::quiet_NaN(), false), QStringLiteral("now"));
    // A huge age gives a bounded count of days and does not overflow.
    EXPECT_EQ(BatteryWidgetView::ageText(1e300, false), QStringLiteral("1000000000000000 days ago"));
}

TEST(BatteryWidgetView, TheAgeTicksOnEachMinuteBetweenEntries)
{
    // At 59.9 s the age still reads "now". Moving the clock past 60 s must make the view emit
    // changed by itself, within two seconds, with no new entry given to it.
    ViewAt at(test::widgetSnapshot(readingTime), readingTime + 59.9);
    EXPECT_EQ(at.view.headerMap().value(QStringLiteral("age")).toString(), QStringLiteral("now"));
    int changes = 0;
    QObject::connect(&at.view, &BatteryWidgetView::changed, [&changes] { ++changes; });
    at.now = readingTime + 60.1;
    ASSERT_TRUE(test::waitUntil([&changes] { return changes > 0; }, std::chrono::seconds(2)));
    EXPECT_EQ(at.view.headerMap().value(QStringLiteral("age")).toString(), QStringLiteral("1 min ago"));
}

TEST(BatteryWidgetView, ANightShowsWhileRecentAndMeasured)
{
    struct Case {
        const char* name;
        const char* verdict;
        std::uint64_t endedBefore;
        bool shown;
    };
    // A night shows while it ended less than 72000 s (20 hours) before this point. The third row
    // wraps to a night that ends 600 s after it and still shows. An unmeasured verdict never
    // shows.
    const Case cases[] = {
        {"ended 71999 s before", "normal", 71999, true},
        {"ended 72000 s before", "normal", 72000, false},
        {"ends after the entry", "high", std::uint64_t(-600), true},
        {"unmeasured", "unmeasured", 60, false},
        // A damaged night so far back that the difference leaves 64 bits.
        {"beyond 64 bits", "normal", std::uint64_t(readingTime + 30) - std::uint64_t(std::numeric_limits<std::int64_t>::min()), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const double date = readingTime + 30.7;
        WidgetSnapshot snapshot = test::widgetSnapshot(readingTime);
        // Wrapping arithmetic: the last case lands on the smallest 64-bit time.
        snapshot.night = night(c.verdict, std::int64_t(std::uint64_t(readingTime + 30) - c.endedBefore));
        ViewAt small(snapshot, date);
        EXPECT_EQ(small.view.recentNight().has_value(), c.shown);
        EXPECT_EQ(small.view.nightMap().isEmpty(), !c.shown);
        // Only a shown night is compared with NightText's English line.
        if (c.shown) {
            EXPECT_EQ(small.view.nightMap().value(QStringLiteral("text")).toString(),
                      NightText(Language::english).line(*snapshot.night, true));
        }
    }
}

TEST(BatteryWidgetView, AnUnusualNightIsFilledAndAmber)
{
    struct Case {
        const char* name;
        const char* verdict;
        std::optional<std::int64_t> darkDrain;
        std::optional<QString> holder;
        bool unusual;
    };
    // A night is unusual when its verdict is high or very_high, or when it lost at least 5 points
    // in the dark and has a named holder. 4 points with a holder is not unusual, and neither is 5
    // points without one.
    const Case cases[] = {
        {"normal", "normal", std::nullopt, std::nullopt, false},
        {"high", "high", std::nullopt, std::nullopt, true},
        {"very high", "very_high", std::nullopt, std::nullopt, true},
        {"kept awake, 5 points", "normal", 5, QStringLiteral("mediaplayerd"), true},
        {"kept awake, 4 points", "normal", 4, QStringLiteral("mediaplayerd"), false},
        {"5 points, no holder", "normal", 5, std::nullopt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WidgetSnapshot snapshot = test::widgetSnapshot(readingTime, false, 64, Language::arabic);
        // Ended an hour before the reading, so the night is always recent enough to show.
        snapshot.night = night(c.verdict, readingTime - 3600);
        snapshot.night->darkDrain = c.darkDrain;
        snapshot.night->darkHolder = c.holder;
        ViewAt at(snapshot, readingTime + 10.0, WidgetFamily::systemMedium);
        const QVariantMap line = at.view.nightMap();
        EXPECT_EQ(line.value(QStringLiteral("symbol")).toString(),
                  c.unusual ? QStringLiteral("moon.zzz.fill") : QStringLiteral("moon.zzz"));
        EXPECT_EQ(line.value(QStringLiteral("color")).value<QColor>(), c.unusual ? Palette::amber() : Palette::secondary());
        EXPECT_EQ(line.value(QStringLiteral("text")).toString(), NightText(Language::arabic).line(*snapshot.night, true));
    }
}

TEST(BatteryWidgetView, TheCellTintFollowsThePlugAndTheCharge)
{
    struct Case {
        std::int64_t charge;
        bool plugged;
        QColor tint;
    };
    // On battery, 10% and below is red, 11 to 20% amber, and 21% and above mint. On the charger
    // the tint is mint even at 5%. The mode colour is mint when plugged in and blue on battery.
    const Case cases[] = {
        {10, false, Palette::red()}, {11, false, Palette::amber()}, {20, false, Palette::amber()},
        {21, false, Palette::mint()}, {5, true, Palette::mint()},   {0, false, Palette::red()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.charge) + (c.plugged ? " plugged in" : " on battery"));
        ViewAt at(test::widgetSnapshot(readingTime, c.plugged, c.charge), readingTime + 1.0);
        EXPECT_EQ(at.view.cellTint(), c.tint);
        EXPECT_EQ(at.view.charge(), c.charge);
        EXPECT_EQ(at.view.modeColor(), c.plugged ? Palette::mint() : Palette::blue());
    }
}

TEST(BatteryWidgetView, HealthIsWhiteThenAmberThenRedInLineAndTile)
{
    struct Case {
        std::int64_t health;
        QColor color;
    };
    // Health of 80% and above is white, 70 to 79% amber, and 69% and below red. The same colour
    // holds for the health line and for the first tile.
    const Case cases[] = {
        {100, Qt::white}, {80, Qt::white}, {79, Palette::amber()}, {70, Palette::amber()}, {69, Palette::red()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.health);
        WidgetSnapshot snapshot = test::widgetSnapshot(readingTime);
        snapshot.current.health = c.health;
        ViewAt at(snapshot, readingTime + 1.0, WidgetFamily::systemMedium);
        const QVariantMap line = at.view.healthMap();
        // The line's figure carries the percent sign, and the tile's value is the bare number.
        EXPECT_EQ(line.value(QStringLiteral("figure")).toString(), QString::number(c.health) + u'%');
        EXPECT_EQ(line.value(QStringLiteral("figureColor")).value<QColor>(), c.color);
        EXPECT_EQ(at.view.metrics().at(0).tint, c.color);
        EXPECT_EQ(at.view.metrics().at(0).value, QString::number(c.health));
    }
}

TEST(BatteryWidgetView, TimeLeftInHoursAndMinutesInBothLanguages)
{
    struct Case {
        double hours;
        bool arabic;
        std::optional<QString> text;
    };
    // Hours round to the nearest whole minute before they are split. 0.99 h is 59.4 min and reads
    // "59m". 0.9917 h is about 59.5 min, rounds to 60, and reads "1h 0m". Under an hour no hours
    // part is shown.
    const Case cases[] = {
        {0.99, false, QStringLiteral("59m")},
        {0.9917, false, QStringLiteral("1h 0m")},
        {0, false, QStringLiteral("0m")},
        {2.5, false, QStringLiteral("2h 30m")},
        {65.0 / 60, false, QStringLiteral("1h 5m")},
        {65.0 / 60, true, QStringLiteral("1 س 5 د")},
        {0.75, true, QStringLiteral("45 د")},
        {std::numeric_limits<double>::quiet_NaN(), false, std::nullopt},
        {1e300, true, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hours);
        EXPECT_EQ(BatteryWidgetView::duration(c.hours, c.arabic), c.text);
    }
}

TEST(BatteryWidgetView, TheTilesShowDashesForWhatIsMissing)
{
    using Metric = BatteryWidgetView::Metric;
    const QString dash = QStringLiteral("\u2014");
    const QColor white(Qt::white);

    WidgetSnapshot english = test::widgetSnapshot(readingTime);
    english.hoursLeft = 65.0 / 60;
    ViewAt full(english, readingTime + 1.0, WidgetFamily::systemMedium);
    // The medium view has four tiles in a fixed order: health, cycles over design cycles, power in
    // watts, then time left. Each value comes from the fixture's snapshot, and all are white when
    // present.
    EXPECT_EQ(full.view.metrics(), (std::vector<Metric> {
                                       {QStringLiteral("health"), QStringLiteral("Health"), QStringLiteral("92"), QStringLiteral("%"), white},
                                       {QStringLiteral("cycles"), QStringLiteral("Cycles"), QStringLiteral("213"), QStringLiteral("/1000"), white},
                                       {QStringLiteral("power"), QStringLiteral("Drawing"), QStringLiteral("12.3"), QStringLiteral("W"), white},
                                       {QStringLiteral("left"), QStringLiteral("Time left"), QStringLiteral("1h 5m"), QString(), white},
                                   }));

    WidgetSnapshot sparse = test::widgetSnapshot(readingTime, false, 64, Language::arabic);
    sparse.powerWatts.reset();
    sparse.hoursLeft.reset();
    sparse.current.designCycles.reset();
    sparse.current.cycles.reset();
    // A missing value shows an em dash with no unit. Only the time-left tile also turns tertiary;
    // the others stay white.
    ViewAt missing(sparse, readingTime + 1.0, WidgetFamily::systemMedium);
    const std::vector<Metric> tiles = missing.view.metrics();
    ASSERT_EQ(tiles.size(), 4u);
    EXPECT_EQ(tiles[1], (Metric {QStringLiteral("cycles"), QStringLiteral("الدورات"), dash, QString(), white}));
    EXPECT_EQ(tiles[2], (Metric {QStringLiteral("power"), QStringLiteral("الاستهلاك"), dash, QString(), white}));
    EXPECT_EQ(tiles[3], (Metric {QStringLiteral("left"), QStringLiteral("المتبقي"), dash, QString(), Palette::tertiary()}));

    // On the charger the time left is not shown, whatever the snapshot holds.
    WidgetSnapshot plugged = test::widgetSnapshot(readingTime, true);
    plugged.hoursLeft = 2;
    ViewAt charging(plugged, readingTime + 1.0, WidgetFamily::systemMedium);
    // On the charger the time-left tile shows the dash and tertiary, even though the snapshot
    // gives 2 hours.
    EXPECT_EQ(charging.view.metrics().at(3).value, dash);
    EXPECT_EQ(charging.view.metrics().at(3).tint, Palette::tertiary());
}

TEST(BatteryWidgetView, TheModeLineAndDirectionFollowTheSnapshot)
{
    struct Case {
        const char* name;
        bool plugged;
        bool heldAtLimit;
        Language language;
        WidgetFamily family;
        const char16_t* mode;
        const char16_t* device;
    };
    // The device name shows only in the medium family. A charge of 79% with a limit of 80 counts
    // as held at the limit while plugged in. Arabic snapshots turn on right-to-left.
    const Case cases[] = {
        {"on battery, English, medium", false, false, Language::english, WidgetFamily::systemMedium, u"On battery", u"MacBook"},
        {"on battery, Arabic, medium", false, false, Language::arabic, WidgetFamily::systemMedium, u"على البطارية", u"ماك بوك"},
        {"held at the limit, small", true, true, Language::english, WidgetFamily::systemSmall, u"At charge limit", u""},
        {"held at the limit, Arabic", true, true, Language::arabic, WidgetFamily::systemSmall, u"عند حد الشحن", u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WidgetSnapshot snapshot = test::widgetSnapshot(readingTime, c.plugged, 79, c.language);
        if (c.heldAtLimit)
            snapshot.current.chargeLimit = 80;
        ViewAt at(snapshot, readingTime + 1.0, c.family);
        EXPECT_EQ(at.view.modeMap().value(QStringLiteral("text")).toString(), QString::fromUtf16(c.mode));
        EXPECT_EQ(at.view.headerMap().value(QStringLiteral("device")).toString(), QString::fromUtf16(c.device));
        EXPECT_EQ(at.view.rightToLeft(), c.language == Language::arabic);
        EXPECT_EQ(at.view.small(), c.family == WidgetFamily::systemSmall);
    }
}

} // namespace QUILLMERE_UNIT_ID
} // namespace
