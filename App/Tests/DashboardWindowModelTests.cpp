/*
 * Tests the pure functions behind the dashboard window: the badge each sidebar section carries,
 * the status line, the moment that line will next change, and which detail pane is shown. Each
 * test builds a snapshot with the helper below and compares results case by case. The status tests
 * pass the current time in seconds, so no clock is involved.
 */
#include "DashboardWindowModel.h"

#include <gtest/gtest.h>

using namespace quillmere;

namespace {
namespace QUILLMERE_UNIT_ID {

namespace {

// A snapshot at charge 100 and health 87. The night summary and the one-hour last sleep are added
// only when their drain is given.
WidgetSnapshot sleptSnapshot(std::optional<std::int64_t> nightDrain, std::optional<std::int64_t> lastSleepDrain)
{
    WidgetSnapshot snapshot;
    snapshot.current.ts = 1'700'000'000;
    snapshot.current.charge = 100;
    snapshot.current.health = 87;
    if (nightDrain) {
        NightSummary night;
        night.drain = nightDrain;
        snapshot.night = night;
    }
    if (lastSleepDrain) {
        WidgetSnapshot::Sleep sleep;
        sleep.seconds = 3600;
        sleep.drain = lastSleepDrain;
        snapshot.lastSleep = sleep;
    }
    return snapshot;
}

// U+2212, the typographic minus sign, which the badges use for a loss instead of a hyphen.
const QString minus = QString(QChar(0x2212));

} // namespace

// The night's drain wins whenever it has one, even over the last sleep, and a night without a
// drain falls back to the last sleep. A positive drain is a loss shown with the minus sign, a
// negative one is a gain shown with +, and 0 shows without a sign.
TEST(DashboardWindowModel, SleepBadgeTakesTheNightsDrainElseTheLastSleeps)
{
    struct Case {
        const char* name;
        std::optional<std::int64_t> night;
        bool hasNight;
        std::optional<std::int64_t> lastSleep;
        std::optional<QString> badge;
    };
    const Case cases[] = {
        {"night lost 7", 7, true, 2, minus + QStringLiteral("7%")},
        {"night lost nothing", 0, true, 5, QStringLiteral("0%")},
        {"night gained 3", -3, true, std::nullopt, QStringLiteral("+3%")},
        {"night without a drain, last sleep lost 4", std::nullopt, true, 4, minus + QStringLiteral("4%")},
        {"no night, last sleep gained 1", std::nullopt, false, -1, QStringLiteral("+1%")},
        {"neither drain", std::nullopt, true, std::nullopt, std::nullopt},
        {"no night, no sleep", std::nullopt, false, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WidgetSnapshot snapshot = sleptSnapshot(c.night, c.lastSleep);
        // The helper adds a night only for a drain, so a night with none is added here.
        if (c.hasNight && !snapshot.night)
            snapshot.night = NightSummary {};
        EXPECT_EQ(DashboardWindowModel::figure(DashboardSection::sleep, snapshot), c.badge);
    }
}

// With night drain 7 and last sleep 3, now shows the charge, health shows the health and sleep
// shows the night's loss; the other four sections show none.
TEST(DashboardWindowModel, OnlyNowHealthAndSleepCarryABadge)
{
    const WidgetSnapshot snapshot = sleptSnapshot(7, 3);
    struct Case {
        DashboardSection section;
        std::optional<QString> badge;
    };
    const Case cases[] = {
        {DashboardSection::now, QStringLiteral("100%")},
        {DashboardSection::today, std::nullopt},
        {DashboardSection::sleep, minus + QStringLiteral("7%")},
        {DashboardSection::history, std::nullopt},
        {DashboardSection::health, QStringLiteral("87%")},
        {DashboardSection::background, std::nullopt},
        {DashboardSection::performance, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(DashboardSections::rawWord(c.section).toStdString());
        EXPECT_EQ(DashboardWindowModel::figure(c.section, snapshot), c.badge);
        // Without a snapshot no row has a badge.
        EXPECT_EQ(DashboardWindowModel::figure(c.section, std::nullopt), std::nullopt);
    }
}

TEST(DashboardWindowModel, StatusTurnsDelayedOnlyPastStaleAfter)
{
    WidgetSnapshot snapshot = sleptSnapshot(std::nullopt, std::nullopt);
    snapshot.staleAfter = 150;
    // Ages below are added to the reading time, so ts + age is the moment the status is asked for.
    const double ts = double(snapshot.current.ts);
    // A fixed zone keeps the reading's clock text the same on every machine.
    const QTimeZone zone("Asia/Riyadh");
    struct Case {
        const char* name;
        Language language;
        double age;
        const char* state;
    };
    // Live holds up to and including staleAfter (150 s), and anything past it, even by 0.001 s, is
    // delayed. A negative age, a reading from the future, stays live.
    const Case cases[] = {
        {"just read", Language::english, 0, "Live"},
        {"exactly staleAfter", Language::english, 150, "Live"},
        {"a millisecond past", Language::english, 150.001, "Reading delayed"},
        {"staleAfter and one second more", Language::english, 151, "Reading delayed"},
        {"a reading from the future", Language::english, -30, "Live"},
        {"Arabic, exactly staleAfter", Language::arabic, 150, "مباشر"},
        {"Arabic, past it", Language::arabic, 151, "القراءة متأخرة"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Strings strings(c.language);
        // The expected clock text comes from the same Strings call, so the test checks the
        // assembled line: state, a middle dot, then the reading's short time.
        const QString clock = strings.date(ts, Strings::DateStyle::omitted, Strings::TimeStyle::shortened, zone);
        EXPECT_FALSE(clock.isEmpty());
        EXPECT_EQ(DashboardWindowModel::status(snapshot, ts + c.age, strings, zone),
                  QString::fromUtf8(c.state) + QStringLiteral(" \u00B7 ") + clock);
    }
    // Without a snapshot there is no time part, only the waiting text.
    EXPECT_EQ(DashboardWindowModel::status(std::nullopt, ts, Strings(Language::english), zone),
              QStringLiteral("Waiting for the first reading"));
    EXPECT_EQ(DashboardWindowModel::status(std::nullopt, ts, Strings(Language::arabic), zone),
              Strings(Language::arabic)(QStringLiteral("waiting")));
}

// The status changes on its own once, a second after the reading turns
// stale; the window redraws then without any new reading.
TEST(DashboardWindowModel, StatusChangesOneSecondAfterTheReadingTurnsStale)
{
    WidgetSnapshot snapshot = sleptSnapshot(std::nullopt, std::nullopt);
    snapshot.staleAfter = 150;
    const double ts = double(snapshot.current.ts);
    struct Case {
        const char* name;
        double age;
        std::optional<double> changesAt;
    };
    // While live, the change comes at ts + staleAfter + 1, here ts + 151 whatever the current age.
    // Once delayed there is nothing left to change, so the result is nullopt.
    const Case cases[] = {
        {"fresh", 10, ts + 151},
        {"exactly staleAfter", 150, ts + 151},
        {"already delayed", 150.5, std::nullopt},
        {"long delayed", 4000, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto at = DashboardWindowModel::statusChangesAt(snapshot, ts + c.age);
        EXPECT_EQ(at, c.changesAt);
        // ts + 151 is past ts + 150, so the status reads delayed by then.
        if (at) {
            // At that moment the status does read delayed.
            EXPECT_TRUE(DashboardWindowModel::status(snapshot, *at, Strings(Language::english))
                            .startsWith(QStringLiteral("Reading delayed")));
        }
    }
    EXPECT_EQ(DashboardWindowModel::statusChangesAt(std::nullopt, ts), std::nullopt);
}

// Pages win over everything, a failure wins over any snapshot, then a snapshot gives loading and
// nothing gives waiting. Only those last two have a progress text key.
TEST(DashboardWindowModel, DetailShowsPagesThenFailureThenProgress)
{
    using D = DashboardWindowModel::Detail;
    struct Case {
        bool pages, failure, snapshot;
        D detail;
        std::optional<QString> key;
    };
    const Case cases[] = {
        {true, true, true, D::page, std::nullopt},
        {true, false, false, D::page, std::nullopt},
        {false, true, true, D::failure, std::nullopt},
        {false, true, false, D::failure, std::nullopt},
        {false, false, true, D::loading, QStringLiteral("loading")},
        {false, false, false, D::waiting, QStringLiteral("waiting")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.pages << c.failure << c.snapshot);
        const D detail = DashboardWindowModel::detail(c.pages, c.failure, c.snapshot);
        EXPECT_EQ(detail, c.detail);
        EXPECT_EQ(DashboardWindowModel::progressKey(detail), c.key);
    }
}

} // namespace QUILLMERE_UNIT_ID
} // namespace
