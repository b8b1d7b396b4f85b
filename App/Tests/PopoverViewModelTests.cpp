/*
 * Drives PopoverViewModel through a PopoverFixture built from prepared snapshots and checks what
 * the popover shows: the power state and its text, the badge and its explanation, the three tiles,
 * the optional sections and the sleep line, and where each action goes. Each case builds a fresh
 * fixture, so no state carries between cases; the live-figure test alone sends several updates to
 * one view and counts its changed signals. Two helpers read one tile by name, and texts are
 * compared in English unless a language is passed to the fixture.
 */
#include "PopoverFixture.h"

#include "QuillmereCore/NightText.h"
#include "QuillmereCore/Signal.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

using namespace quillmere;
using namespace quillmere::test;

namespace {
namespace QUILLMERE_UNIT_ID {

namespace {

// Returns the detail of the first tile whose name matches; when no tile matches it returns the
// text "<no tile>" rather than nullopt, so a missing tile fails a comparison against nullopt
// instead of passing it.
std::optional<QString> tileDetail(const PopoverViewModel& view, const char* name)
{
    for (const auto& tile : view.tiles()) {
        if (tile.name == QLatin1String(name))
            return tile.detail;
    }
    return QStringLiteral("<no tile>");
}

// Same lookup for a tile's value; the "<no tile>" marker keeps a missing tile from matching any
// expected value.
QString tileValue(const PopoverViewModel& view, const char* name)
{
    for (const auto& tile : view.tiles()) {
        if (tile.name == QLatin1String(name))
            return tile.value;
    }
    return QStringLiteral("<no tile>");
}

} // namespace

// Each row sets the five reading fields on a battery snapshot and checks the state key, its
// English text, whether the view counts as at the limit, and the on-battery flag, which follows
// plugged alone.
TEST(PopoverViewModel, StateFollowsTheModeChargeAndLimit)
{
    struct Case {
        const char* name;
        bool plugged, isCharging, full;
        int charge;
        std::optional<std::int64_t> limit;
        const char* key;
        const char16_t* english;
        bool atLimit;
    };
    // With limit 80, a held charge of 79, 80 or 83 is at the limit but 78 is on hold, so a charge
    // one below the limit counts as reached. Charging wins over a limit (79 charging under 80
    // reads Charging), and charging at 100 reads as finishing. The on-hold key's English text is
    // "Not charging", so key and text are checked apart. The smallest int64 limit is expected to
    // read as reached too, so the one-below allowance must not wrap around.
    const Case cases[] = {
        {"on battery", false, false, false, 50, std::nullopt, "On battery", u"On battery", false},
        {"charging at 99", true, true, false, 99, std::nullopt, "Charging", u"Charging", false},
        {"charging at 100", true, true, false, 100, std::nullopt, "Finishing charge", u"Finishing charge", false},
        {"full", true, false, true, 100, std::nullopt, "Fully charged", u"Fully charged", false},
        {"one below the limit", true, false, false, 79, 80, "At charge limit", u"At charge limit", true},
        {"at the limit", true, false, false, 80, 80, "At charge limit", u"At charge limit", true},
        {"above the limit", true, false, false, 83, 80, "At charge limit", u"At charge limit", true},
        {"two below the limit", true, false, false, 78, 80, "On hold", u"Not charging", false},
        {"held without a limit", true, false, false, 79, std::nullopt, "On hold", u"Not charging", false},
        {"charging under a limit", true, true, false, 79, 80, "Charging", u"Charging", false},
        {"the smallest limit", true, false, false, 79, std::numeric_limits<std::int64_t>::min(), "At charge limit",
         u"At charge limit", true},
    };
    for (const Case& c : cases) {
        // Names the row in any failure message, since all rows share the same assertions.
        SCOPED_TRACE(c.name);
        // Starting from the on-battery snapshot and overwriting only the row's fields keeps every
        // other figure the same across cases.
        WidgetSnapshot s = onBattery();
        s.current.plugged = c.plugged;
        s.current.charging = c.isCharging;
        s.current.full = c.full;
        s.current.charge = c.charge;
        s.current.chargeLimit = c.limit;
        // The view is built from this snapshot alone, with no live figures set, so the state comes
        // from the snapshot's figures.
        PopoverFixture fixture(s);
        EXPECT_EQ(fixture.view->state().key, QString::fromLatin1(c.key));
        EXPECT_EQ(fixture.view->stateText(), QString::fromUtf16(c.english));
        EXPECT_EQ(fixture.view->atLimit(), c.atLimit);
        EXPECT_EQ(fixture.view->state().onBattery, !c.plugged);
    }
}

// Live figures given to setLiveFigures replace the snapshot's charge, adapter, battery figures and
// mode until all four are passed as nullopt, after which the view reads the snapshot again.
TEST(PopoverViewModel, LiveFiguresTakeOverTheSnapshotsFigures)
{
    PopoverFixture fixture(heldAtLimit());
    int changes = 0;
    // Counts the changed signal to check that each setLiveFigures call emits it once: one after
    // the first call, three after the third.
    QObject::connect(fixture.view.get(), &PopoverViewModel::changed, [&changes] { ++changes; });
    EXPECT_EQ(fixture.view->stateText(), QStringLiteral("At charge limit"));
    EXPECT_EQ(tileDetail(*fixture.view, "flow"), QStringLiteral("Limit 80%"));
    // ASSERT rather than EXPECT, because the lines below dereference the section.
    ASSERT_TRUE(fixture.view->adapterSection());
    EXPECT_EQ(fixture.view->adapterSection()->charging.value, QStringLiteral("At 79% limit"));

    // The live charge two below the limit: no longer held there.
    fixture.view->setLiveFigures(78, std::nullopt, std::nullopt, PowerMode::notCharging);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(fixture.view->charge(), 78);
    EXPECT_EQ(fixture.view->stateText(), QStringLiteral("Not charging"));
    EXPECT_EQ(tileValue(*fixture.view, "flow"), QStringLiteral("Not charging"));
    // Two below the limit the flow tile drops its Limit detail, and the adapter line and its amber
    // tone describe the held charge at the live 78%.
    EXPECT_EQ(tileDetail(*fixture.view, "flow"), std::nullopt);
    EXPECT_EQ(fixture.view->adapterSection()->charging.value, QStringLiteral("Not charging at 78%"));
    EXPECT_EQ(fixture.view->adapterSection()->chargingTone, AdapterSection::Tone::amber);

    // Charging live, with a time to full only the live battery figures carry.
    AdapterFigures adapter;
    adapter.name = QStringLiteral("Live charger");
    adapter.inputWatts = 60.0;
    // Battery figures are taken from the held snapshot and given a time to full, which the
    // snapshot alone does not carry; the flow tile then shows 42 minutes as "42m".
    BatteryFigures battery = BatteryFigures::fromSnapshot(heldAtLimit().current);
    battery.minutesToFull = 42;
    // Charge 80 in charging mode: the mode decides the state even at the limit, and the live
    // adapter's name replaces the snapshot's adapter line.
    fixture.view->setLiveFigures(80, adapter, battery, PowerMode::charging);
    EXPECT_EQ(fixture.view->stateText(), QStringLiteral("Charging"));
    EXPECT_EQ(fixture.view->cellGlyph(), QStringLiteral("bolt.fill"));
    EXPECT_EQ(tileValue(*fixture.view, "flow"), QStringLiteral("42m"));
    EXPECT_EQ(fixture.view->adapterSection()->line, QStringLiteral("Live charger"));

    // Stopped: back to the snapshot.
    fixture.view->setLiveFigures(std::nullopt, std::nullopt, std::nullopt, std::nullopt);
    // With the live figures cleared the charge returns to the snapshot's 79 and the glyph to the
    // plug, and the count shows exactly three changes, one per call.
    EXPECT_EQ(fixture.view->charge(), 79);
    EXPECT_EQ(fixture.view->cellGlyph(), QStringLiteral("powerplug.fill"));
    EXPECT_EQ(changes, 3);
}

// The reading is backdated by each age from the fixture's now: the badge stays Live up to 150 s
// and turns to Reading delayed at 151 s, its colour switching from the ink's secondary colour to
// the theme's amber.
TEST(PopoverViewModel, BadgeTurnsDelayedAfterTheStaleLimit)
{
    struct Case { const char* name; double age; bool delayed; const char* badge; const char* why; };
    const Case cases[] = {
        {"fresh", 30, false, "Live", "live.why"},
        {"150 s old", 150, false, "Live", "live.why"},
        {"151 s old", 151, true, "Reading delayed", "delayed.why"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WidgetSnapshot s = onBattery();
        // ts holds whole seconds, so the age is subtracted from now before truncating to int64.
        s.current.ts = std::int64_t(now - c.age);
        PopoverFixture fixture(s);
        EXPECT_EQ(fixture.view->delayed(), c.delayed);
        EXPECT_EQ(fixture.view->badgeText(), QString::fromLatin1(c.badge));
        EXPECT_EQ(fixture.view->badgeMap().value(QStringLiteral("color")).value<QColor>(),
                  c.delayed ? fixture.view->theme()->amberColor()
                            : fixture.view->inkMap().value(QStringLiteral("secondary")).value<QColor>());
        EXPECT_TRUE(fixture.view->explanation().isEmpty()) << "closed until the badge is pressed";
        // The explanation stays empty until toggleExplanation opens it, and a second toggle closes
        // it again.
        fixture.view->toggleExplanation();
        // The reading's time of day in the model's zone, in the text of its state.
        const Strings english(Language::english);
        // The expected text is built from the reading time formatted in UTC with no date and a
        // short time, substituted into the why-string's single placeholder.
        const QString time = english.date(s.readAt(), Strings::DateStyle::omitted, Strings::TimeStyle::shortened,
                                          QTimeZone::utc());
        EXPECT_EQ(fixture.view->explanation(), english.format(QString::fromLatin1(c.why), {time}));
        // Besides the exact match, a phrase from each text proves the live and delayed
        // explanations are different strings.
        EXPECT_TRUE(fixture.view->explanation().contains(c.delayed ? QStringLiteral("one comes every minute")
                                                                   : QStringLiteral("whenever the power changes")));
        fixture.view->toggleExplanation();
        EXPECT_TRUE(fixture.view->explanation().isEmpty());
    }

    // The badge changes with the clock at the next redraw, as the live figures come each second.
    PopoverFixture fixture(onBattery());
    EXPECT_FALSE(fixture.view->delayed());
    // Moving the clock 121 s on does not change the badge by itself; the next setLiveFigures call
    // redraws the view, and only then does delayed turn true.
    fixture.clock = now + 121;
    fixture.view->setLiveFigures(85, std::nullopt, std::nullopt, PowerMode::onBattery);
    EXPECT_TRUE(fixture.view->delayed());
}

// A view made with no snapshot shows only the waiting text and the actions map: no tiles, no
// sections, no sleep line.
TEST(PopoverViewModel, WithoutASnapshotOnlyTheWaitingTextAndTheActions)
{
    PopoverFixture fixture(std::nullopt);
    EXPECT_FALSE(fixture.view->hasSnapshot());
    EXPECT_EQ(fixture.view->waiting(), QStringLiteral("Waiting for the first reading"));
    // Toggling still records that the status explanation is open, but its text stays empty because
    // there is no reading time to format.
    fixture.view->toggleExplanation();
    EXPECT_TRUE(fixture.view->explainStatus());
    EXPECT_TRUE(fixture.view->explanation().isEmpty()) << "no explanation without a reading";
    EXPECT_TRUE(fixture.view->tiles().empty());
    EXPECT_FALSE(fixture.view->batterySection());
    EXPECT_FALSE(fixture.view->adapterSection());
    EXPECT_FALSE(fixture.view->topAppsSection());
    EXPECT_FALSE(fixture.view->sleepLine());
    EXPECT_EQ(fixture.view->actionsMap().value(QStringLiteral("open")).toString(), QStringLiteral("Open dashboard"));
}

// Each mode yields three tiles in order: drawing power, a flow tile whose title, value and detail
// depend on the mode, and health. On battery the flow tile shows the estimate 2h 30m with the
// drain rate as detail; without estimates it falls back to an em dash. Charging from the snapshot
// alone has no time to full, so it reads Estimating…; full reads Full; a held battery reads Not
// charging, with the limit as detail only at the limit.
TEST(PopoverViewModel, TilesOfEachMode)
{
    struct Case {
        const char* name;
        WidgetSnapshot snapshot;
        const char16_t* flowTitle;
        const char16_t* flowValue;
        std::optional<QString> flowDetail;
    };
    // bare drops every estimate and the power figure, so both the flow and drawing tiles have
    // nothing to show.
    WidgetSnapshot bare = onBattery();
    bare.hoursLeft.reset();
    bare.drainRate.reset();
    bare.powerWatts.reset();
    WidgetSnapshot full = charging();
    full.current.charging = false;
    full.current.full = true;
    WidgetSnapshot held = heldAtLimit();
    // Held at 78 under the 80 limit is two below, so it is not at the limit and the Limit 80%
    // detail goes.
    held.current.charge = 78;
    const Case cases[] = {
        {"on battery", onBattery(), u"Time left (est.)", u"2h 30m", QStringLiteral("8.0% / h")},
        {"on battery without estimates", bare, u"Time left (est.)", u"\u2014", std::nullopt},
        {"charging from the snapshot alone", charging(), u"Time to full", u"Estimating…", std::nullopt},
        {"full", full, u"Time to full", u"Full", std::nullopt},
        {"at the limit", heldAtLimit(), u"Time to full", u"Not charging", QStringLiteral("Limit 80%")},
        {"held below the limit", held, u"Time to full", u"Not charging", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PopoverFixture fixture(c.snapshot);
        const auto tiles = fixture.view->tiles();
        ASSERT_EQ(tiles.size(), 3U);
        EXPECT_EQ(tiles[0].title, QStringLiteral("Drawing"));
        // The expected drawing value follows whether the case's snapshot kept its power figure.
        EXPECT_EQ(tiles[0].value, c.snapshot.powerWatts ? QStringLiteral("9.8 W") : QStringLiteral("\u2014"));
        EXPECT_EQ(tiles[1].title, QString::fromUtf16(c.flowTitle));
        EXPECT_EQ(tiles[1].value, QString::fromUtf16(c.flowValue));
        EXPECT_EQ(tiles[1].detail, c.flowDetail);
        // The health tile is the same in every mode: 92% with the Normal condition as detail.
        EXPECT_EQ(tiles[2].value, QStringLiteral("92%"));
        EXPECT_EQ(tiles[2].detail, QStringLiteral("Normal"));
    }
}

// The condition is translated only when the language's table has it: Normal becomes its Arabic
// word, while Check Battery, absent from that table, is shown as stored. An empty condition gives
// no detail at all.
TEST(PopoverViewModel, HealthConditionTranslatedWhenTheTableHasIt)
{
    struct Case { const char* condition; Language language; std::optional<QString> detail; };
    const Case cases[] = {
        {"Normal", Language::arabic, QStringLiteral("طبيعية")},
        {"Service Recommended", Language::english, QStringLiteral("Service Recommended")},
        {"Check Battery", Language::arabic, QStringLiteral("Check Battery")},
        {"", Language::english, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.condition);
        WidgetSnapshot s = onBattery();
        s.current.condition = QString::fromUtf8(c.condition);
        PopoverFixture fixture(s, c.language);
        EXPECT_EQ(tileDetail(*fixture.view, "health"), c.detail);
    }
}

// The sleep line prefers the night summary's own line when the night is measured and ended less
// than 20 hours ago; otherwise it falls back to the last sleep, and with neither there is no line.
// The tone is orange only for a high night.
TEST(PopoverViewModel, NightLineOrLastSleep)
{
    NightSummary normal;
    normal.verdict = QStringLiteral("normal");
    // Every summary below copies this one and changes one field, so each case differs from normal
    // in one respect.
    normal.toTs = std::int64_t(now) - 3600;
    normal.drain = 4;
    NightSummary high = normal;
    high.verdict = QStringLiteral("high");
    NightSummary unmeasured = normal;
    unmeasured.verdict = QStringLiteral("unmeasured");
    NightSummary old = normal;
    // 72000 s is exactly 20 hours, which already counts as too old; 71999 s, one second less,
    // still shows the night.
    old.toTs = std::int64_t(now) - 72000;
    NightSummary almostOld = normal;
    almostOld.toTs = std::int64_t(now) - 71999;

    // The fallback for a sleep of 27000 s, drain 3 and 4 wakes: 27000 s is 7.5 h, shown as 7h 30m,
    // and the drain gets a minus sign.
    const QString sleepLine = QStringLiteral("Last sleep: 7h 30m, \u22123%, 4 wakes");
    struct Case {
        const char* name;
        std::optional<NightSummary> night;
        std::optional<WidgetSnapshot::Sleep> sleep;
        std::optional<QString> text; // the night's own line when absent
        const char* tone;
    };
    // A sleep of 600 s with drain −2 shows +2%, a negative drain being a gain; a missing drain
    // shows an em dash, and whole hours keep their minutes as 1h 0m. A night that shows its own
    // line keeps it even when a sleep is also present.
    const Case cases[] = {
        {"a recent night", normal, WidgetSnapshot::Sleep {27000, 3, 4}, std::nullopt, "indigo"},
        {"an unusual night", high, WidgetSnapshot::Sleep {27000, 3, 4}, std::nullopt, "orange"},
        {"19 h 59 min 59 s ago", almostOld, std::nullopt, std::nullopt, "indigo"},
        {"unmeasured", unmeasured, WidgetSnapshot::Sleep {27000, 3, 4}, sleepLine, "indigo"},
        {"20 h ago", old, WidgetSnapshot::Sleep {27000, 3, 4}, sleepLine, "indigo"},
        {"only a sleep", std::nullopt, WidgetSnapshot::Sleep {27000, 3, 4}, sleepLine, "indigo"},
        {"a sleep that gained", std::nullopt, WidgetSnapshot::Sleep {600, -2, 0},
         QStringLiteral("Last sleep: 10m, +2%, 0 wakes"), "indigo"},
        {"a sleep without a drain", std::nullopt, WidgetSnapshot::Sleep {3600, std::nullopt, 1},
         QStringLiteral("Last sleep: 1h 0m, \u2014, 1 wakes"), "indigo"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WidgetSnapshot s = onBattery();
        s.night = c.night;
        s.lastSleep = c.sleep;
        PopoverFixture fixture(s);
        const auto line = fixture.view->sleepLine();
        ASSERT_TRUE(line);
        // An absent text means the expected line is the night summary's own English line; *c.night
        // is read only in those rows, and each of them has a night.
        EXPECT_EQ(line->text, c.text.value_or(NightText(Language::english).line(*c.night, true)));
        EXPECT_EQ(line->tone, QString::fromLatin1(c.tone));
    }

    WidgetSnapshot neither = onBattery();
    neither.night = unmeasured;
    neither.lastSleep.reset();
    // An unmeasured night with no sleep leaves nothing to show, so the line is absent rather than
    // empty.
    EXPECT_FALSE(PopoverFixture(neither).view->sleepLine()) << "an unmeasured night and no sleep: no line";

    WidgetSnapshot arabic = onBattery();
    arabic.night = normal;
    // The night's line follows the fixture's language.
    EXPECT_EQ(PopoverFixture(arabic, Language::arabic).view->sleepLine()->text,
              NightText(Language::arabic).line(normal, true));
}

// The battery section is always present; the adapter section needs a plugged reading with the
// charger's record in source, and the top-apps section needs a non-empty list. The map forms
// mirror the sections, empty when a section is absent.
TEST(PopoverViewModel, SectionsShowWhenTheyHaveSomethingToShow)
{
    struct Case { const char* name; WidgetSnapshot snapshot; bool adapter; bool apps; };
    WidgetSnapshot noApps = charging();
    // An empty list and no list are different inputs; both hide the top-apps section.
    noApps.topApps = std::vector<WidgetSnapshot::TopApp> {};
    WidgetSnapshot appsAbsent = onBattery();
    appsAbsent.topApps.reset();
    WidgetSnapshot pluggedWithoutCharger = charging();
    pluggedWithoutCharger.current.source.reset();
    const Case cases[] = {
        {"on battery", onBattery(), false, true},
        {"charging", charging(), true, true},
        {"an empty app list", noApps, true, false},
        {"no app list", appsAbsent, false, false},
        {"plugged in without the charger's record", pluggedWithoutCharger, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PopoverFixture fixture(c.snapshot);
        EXPECT_TRUE(fixture.view->batterySection()) << "the battery tile always shows";
        EXPECT_EQ(fixture.view->adapterSection().has_value(), c.adapter);
        EXPECT_EQ(fixture.view->topAppsSection().has_value(), c.apps);
        EXPECT_EQ(fixture.view->adapterMap().isEmpty(), !c.adapter);
        EXPECT_EQ(fixture.view->topAppsMap().isEmpty(), !c.apps);
    }
    PopoverFixture fixture(onBattery());
    const std::optional<BatterySection> battery = fixture.view->batterySection();
    ASSERT_TRUE(battery);
    const auto& rows = battery->rows;
    // The battery rows are formatted with grouping separators and a true minus sign, as in −1,234
    // mA and 412 of 1,000.
    ASSERT_EQ(rows.size(), 4U);
    EXPECT_EQ(rows[0].value, QStringLiteral("\u22121,234 mA"));
    EXPECT_EQ(rows[3].value, QStringLiteral("412 of 1,000"));
    EXPECT_EQ(battery->capacity->maxValue, QStringLiteral("4,600 mAh"));
}

// In Arabic the layout runs right to left, but a figure with a unit is prefixed with a
// left-to-right mark so it still reads left to right; a plain word carries no mark, and the bare
// charge figure stays as digits.
TEST(PopoverViewModel, FiguresReadLeftToRightInBothLanguages)
{
    PopoverFixture fixture(charging(), Language::arabic);
    EXPECT_TRUE(fixture.view->rightToLeft());
    const QVariantMap adapter = fixture.view->adapterMap();
    EXPECT_EQ(adapter.value(QStringLiteral("power")).toMap().value(QStringLiteral("value")).toString(),
              QStringLiteral("\u200E27.4 / 96 واط"));
    // A phrase keeps its language's direction.
    EXPECT_EQ(adapter.value(QStringLiteral("charging")).toMap().value(QStringLiteral("value")).toString(),
              QStringLiteral("نعم"));
    EXPECT_EQ(fixture.view->chargeMap().value(QStringLiteral("figure")).toString(), QStringLiteral("62"));
    EXPECT_EQ(fixture.view->tileList().at(0).toMap().value(QStringLiteral("value")).toString(),
              QStringLiteral("\u200E9.8 واط"));
    EXPECT_FALSE(PopoverFixture(charging()).view->rightToLeft());
}

// Each window-opening action closes the popover before opening its window, so the recorded calls
// alternate close and the window's name. Refresh instead posts one refresh notification and leaves
// the popover open, and quit calls the quit handler once.
TEST(PopoverViewModel, ActionsCloseFirstThenOpenTheirWindow)
{
    PopoverFixture fixture(onBattery());
    QStringList& calls = fixture.recordActions();
    // Taking the count first lets the check below see only what refresh posts.
    const qsizetype postedBefore = fixture.center->posted().size();

    fixture.view->openDashboard();
    fixture.view->reportProblem();
    fixture.view->openSettings();
    EXPECT_EQ(calls, (QStringList {"close", "dashboard", "close", "feedback", "close", "settings"}));

    calls.clear();
    fixture.view->refresh();
    EXPECT_TRUE(calls.isEmpty()) << "the popover stays open for a new reading";
    ASSERT_EQ(fixture.center->posted().size(), postedBefore + 1);
    EXPECT_EQ(fixture.center->posted().last(), notificationName(Signal::refresh));

    EXPECT_EQ(fixture.quits, 0);
    fixture.view->quit();
    EXPECT_EQ(fixture.quits, 1);
}

// Changing the language in the model re-renders every text, including the time-left tile in Arabic
// units, and flips the direction flag; EXPECT_GE allows more than one changed signal for the one
// update.
TEST(PopoverViewModel, FollowsTheModelsLanguage)
{
    PopoverFixture fixture(onBattery());
    int changes = 0;
    QObject::connect(fixture.view.get(), &PopoverViewModel::changed, [&changes] { ++changes; });
    fixture.model->update([](Settings& s) { s.language = Language::arabic; });
    EXPECT_GE(changes, 1);
    EXPECT_EQ(fixture.view->stateText(), QStringLiteral("على البطارية"));
    EXPECT_EQ(tileValue(*fixture.view, "flow"), QStringLiteral("2 س 30 د"));
    EXPECT_TRUE(fixture.view->rightToLeft());
}
} // namespace QUILLMERE_UNIT_ID
} // namespace
