/*
 * Checks how Provider turns a published widget snapshot into a timeline: which entries it makes
 * and with what dates, what reload time it sets, how a live battery reading replaces the
 * snapshot's charge, and what it writes to the container's timeline stamp and to the log. Each
 * test gets a temporary container from the fixture and publishes a snapshot into it, or writes
 * broken bytes or nothing at all. It then builds a Provider from a container function, a system
 * root for the live battery and a fixed clock, and checks the result of timeline(), placeholder(),
 * snapshot(), stamp(), delayedMoment() or markTimeline().
 */
#include "Provider.h"
#include "WidgetFixture.h"

#include "TestSupport/LogCapture.h"
#include "TestSupport/TestSupport.h"

#include <QFile>

#include <gtest/gtest.h>

#include <limits>

using namespace quillmere;

namespace {
namespace QUILLMERE_UNIT_ID {

namespace {

// A reading time of the simulated Mac's afternoon.
constexpr std::int64_t readingTime = 1797512700;

// The container lambda captures the container by reference, so the container must outlive the
// Provider. The default battery has no percent, so LiveBattery writes no files and there is no
// live reading.
Provider providerAt(const test::WidgetContainer& container, double now,
                    const test::LiveBattery& battery = test::LiveBattery(std::nullopt))
{
    return Provider({[&container] { return container.container(); }, battery.root(), [now] { return now; }});
}

// Dates in entry order, so a whole timeline can be compared to a list of expected dates in one
// check.
std::vector<double> datesOf(const Timeline& timeline)
{
    std::vector<double> dates;
    for (const BatteryEntry& entry : timeline.entries)
        dates.push_back(entry.date);
    return dates;
}

} // namespace

// The delayed moment is ts + staleAfter + 1801. With staleAfter 150 that is 1797512700 + 150 +
// 1801 = 1797514651. A second entry at that date appears only while it is strictly after now, so a
// now equal to or past it leaves one entry.
TEST(Provider, ASecondEntryOnlyWhenTheDelayIsStillAhead)
{
    struct Case {
        const char* name;
        std::int64_t staleAfter;
        double now;
        std::vector<double> dates;
    };
    // The same sum the Provider is expected to compute, so each case's dates can be written
    // relative to it.
    const double delayedAt = readingTime + 150 + 1801;
    const Case cases[] = {
        {"10 s old", 150, readingTime + 10.0, {readingTime + 10.0, delayedAt}},
        {"one second before the delay", 150, delayedAt - 1, {delayedAt - 1, delayedAt}},
        {"the delay is now", 150, delayedAt, {delayedAt}},
        {"a second past it", 150, delayedAt + 1, {delayedAt + 1}},
        {"a snapshot's own stale limit", 600, readingTime + 10.0, {readingTime + 10.0, readingTime + 600 + 1801.0}},
    };
    // Each case gets a fresh container, so no snapshot or stamp carries over between cases.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::WidgetContainer container;
        WidgetSnapshot snapshot = test::widgetSnapshot(readingTime);
        snapshot.staleAfter = c.staleAfter;
        container.publish(snapshot);
        const Timeline timeline = providerAt(container, c.now).timeline();
        EXPECT_EQ(datesOf(timeline), c.dates);
        // The reload time is now + 1800 whether the timeline holds one entry or two.
        EXPECT_EQ(timeline.reloadAfter, c.now + 1800);
        for (const BatteryEntry& entry : timeline.entries)
            EXPECT_EQ(entry.snapshot, snapshot);
    }
}

// With ts only 100 below the int64 maximum, adding the stale limit and the 1801 seconds cannot fit
// in 64 bits. delayedMoment gives nullopt, and the timeline keeps only the entry at now.
TEST(Provider, ADelayBeyondSixtyFourBitsAddsNoEntry)
{
    test::WidgetContainer container;
    WidgetSnapshot snapshot = test::widgetSnapshot(std::numeric_limits<std::int64_t>::max() - 100);
    container.publish(snapshot);
    const Timeline timeline = providerAt(container, readingTime).timeline();
    EXPECT_EQ(datesOf(timeline), std::vector<double> {double(readingTime)});
    EXPECT_EQ(Provider::delayedMoment(snapshot), std::nullopt);
    // The overflow is checked a second way, with a normal ts and a stale limit at the int64
    // maximum.
    snapshot.current.ts = readingTime;
    snapshot.staleAfter = std::numeric_limits<std::int64_t>::max();
    EXPECT_EQ(Provider::delayedMoment(snapshot), std::nullopt);
}

// With no file, truncated JSON or a JSON array in place of an object, the timeline still holds one
// entry at now with no snapshot. It still reloads at now + 1800 and still writes the stamp. It
// logs the reason once, plus the timeline line with charge -1% and the time "none".
TEST(Provider, WithoutASnapshotOneEmptyEntryIsStillStamped)
{
    struct Case {
        const char* name;
        QByteArray file; // null: no file
        const char* error;
    };
    const Case cases[] = {
        {"no file", QByteArray(), "No snapshot: there is no file at "},
        {"invalid JSON", "{\"current\": ", "No snapshot: the widget snapshot is invalid"},
        {"not a snapshot", "[1, 2, 3]", "No snapshot: the widget snapshot is invalid"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::WidgetContainer container;
        // A null QByteArray marks the case where no file is written at all.
        if (!c.file.isNull())
            test::writeFile(container.container().widgetSnapshot(), c.file);
        const test::LogCapture log;
        const Timeline timeline = providerAt(container, readingTime + 5.0).timeline();
        ASSERT_EQ(timeline.entries.size(), 1u);
        EXPECT_EQ(timeline.entries[0], (BatteryEntry {readingTime + 5.0, std::nullopt}));
        EXPECT_EQ(timeline.reloadAfter, readingTime + 1805.0);
        // readingTime + 5.0 truncates to the whole seconds 1797512705, written as plain digits.
        EXPECT_EQ(container.stamp(), QByteArray::number(readingTime + 5));
        const QStringList lines = log.messages();
        // The message is matched as a substring because the no-file text continues with the file's
        // path. Exactly one matching line is required.
        EXPECT_EQ(lines.filter(QString::fromLatin1(c.error)).size(), 1) << lines.join(u'\n').toStdString();
        EXPECT_TRUE(lines.contains(QStringLiteral("app.quillmere.Quillmere.widget: Timeline: charge -1% read at none")))
            << lines.join(u'\n').toStdString();
    }
}

// The live percent replaces the published 64 only when its plugged state equals the snapshot's.
// LiveBattery writes charge_now as percent × 10 over a charge_full of 1000. For example, 80 gives
// 800/1000, which is shown as 80. A mismatch or a missing battery keeps 64.
TEST(Provider, TheLiveChargeCountsOnlyInTheSnapshotsPluggedState)
{
    struct Case {
        const char* name;
        bool snapshotPlugged;
        std::optional<int> livePercent;
        bool livePlugged;
        std::int64_t shown;
    };
    const Case cases[] = {
        {"both on battery", false, 61, false, 61},
        {"both plugged in", true, 80, true, 80},
        {"live plugged in, snapshot on battery", false, 61, true, 64},
        {"live on battery, snapshot plugged in", true, 61, false, 64},
        {"no live reading", false, std::nullopt, false, 64},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::WidgetContainer container;
        const WidgetSnapshot published = test::widgetSnapshot(readingTime, c.snapshotPlugged);
        container.publish(published);
        const test::LiveBattery battery(c.livePercent, c.livePlugged);
        const test::LogCapture log;
        const Timeline timeline = providerAt(container, readingTime + 10.0, battery).timeline();
        // Both entries must carry the same adjusted snapshot, not the published one.
        ASSERT_EQ(timeline.entries.size(), 2u);
        WidgetSnapshot expected = published;
        expected.current.charge = c.shown;
        EXPECT_EQ(timeline.entries[0].snapshot, expected);
        EXPECT_EQ(timeline.entries[1].snapshot, expected);
        EXPECT_TRUE(log.messages().contains(QStringLiteral("app.quillmere.Quillmere.widget: Timeline: charge ")
                                            + QString::number(c.shown)
                                            + QStringLiteral("% read at 2026-12-15T14:05:00+01:00")));
    }
}

// The stamp is the date truncated toward zero, with no newline. So 1797512710.9 gives "1797512710"
// and -1.5 gives "-1".
TEST(Provider, TheStampIsTheWholeSecondsWithoutALineEnd)
{
    struct Case {
        const char* name;
        double now;
        QByteArray bytes;
    };
    const Case cases[] = {
        {"a whole second", 1797512710.0, "1797512710"},
        {"0.9 seconds on", 1797512710.9, "1797512710"},
        {"before 1970, toward zero", -1.5, "-1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::WidgetContainer container;
        container.publish(test::widgetSnapshot(readingTime));
        // The "widget" folder does not exist yet: the stamp makes it.
        ASSERT_FALSE(QFileInfo::exists(container.folder.filePath(QStringLiteral("widget"))));
        // The returned timeline is discarded; only the stamp written on the way is checked.
        providerAt(container, c.now).timeline();
        EXPECT_EQ(container.stamp(), c.bytes);
    }
}

// NaN, infinity and ±9.3e18 lie outside what an int64 can hold, so stamp() gives nullopt and
// markTimeline writes no file. 9.2e18 still fits and is written out in full digits.
TEST(Provider, DatesWithoutWholeSecondsOfSixtyFourBitsAreNotStamped)
{
    for (const double date : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                              9.3e18, -9.3e18}) {
        SCOPED_TRACE(date);
        EXPECT_EQ(Provider::stamp(date), std::nullopt);
        test::WidgetContainer container;
        // markTimeline is called directly with the date, without building a timeline.
        providerAt(container, 0).markTimeline(date);
        EXPECT_FALSE(container.stamped());
    }
    EXPECT_EQ(Provider::stamp(9.2e18), QByteArray("9200000000000000000"));
}

// A container root blocked by a plain file, or a container function that throws, must still give a
// one-entry timeline. The blocked file must be left unchanged.
TEST(Provider, AnUnwritableOrMissingContainerStillGivesATimeline)
{
    // A container whose root is a file: neither folder nor stamp can be made.
    test::WidgetContainer parent;
    const QString blocked = parent.folder.filePath(QStringLiteral("container"));
    test::writeFile(blocked, "not a folder");
    // Built directly rather than through providerAt, because the container here is not a
    // WidgetContainer.
    const Provider unwritable({[blocked] { return SharedContainer(blocked); }, SystemRoot(parent.folder.path()),
                               [] { return double(readingTime); }});
    const Timeline blockedTimeline = unwritable.timeline();
    EXPECT_EQ(blockedTimeline.entries.size(), 1u);
    EXPECT_EQ(test::readFile(blocked), QByteArray("not a folder"));

    const test::LogCapture log;
    // The throw happens inside the container function. Provider must catch it and log its message
    // as the reason there is no snapshot.
    const Provider lost({[]() -> SharedContainer { throw SharedContainerError::notConfigured(); },
                         SystemRoot(parent.folder.path()), [] { return double(readingTime); }});
    const Timeline lostTimeline = lost.timeline();
    ASSERT_EQ(lostTimeline.entries.size(), 1u);
    EXPECT_EQ(lostTimeline.entries[0].snapshot, std::nullopt);
    EXPECT_TRUE(log.messages().contains(
        QStringLiteral("app.quillmere.Quillmere.widget: No snapshot: No QuillmereAppGroup in Info.plist")));
}

// placeholder() and snapshot() are dated at now: one has no snapshot, the other the published one.
// Neither call writes the stamp; only the timeline path does.
TEST(Provider, ThePlaceholderAndTheSnapshotWriteNoStamp)
{
    test::WidgetContainer container;
    const WidgetSnapshot published = test::widgetSnapshot(readingTime);
    container.publish(published);
    const Provider provider = providerAt(container, readingTime + 3.0);

    EXPECT_EQ(provider.placeholder(), (BatteryEntry {readingTime + 3.0, std::nullopt}));
    EXPECT_EQ(provider.snapshot(), (BatteryEntry {readingTime + 3.0, published}));
    EXPECT_FALSE(container.stamped());
}

} // namespace QUILLMERE_UNIT_ID
} // namespace
