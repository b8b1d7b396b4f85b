#include "QuillmereReports/LocalTime.h"

#include "TestSupport/TestSupport.h"

#include <QDate>
#include <QDateTime>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include <gtest/gtest.h>

namespace quillmere {
namespace {
namespace QUILLMERE_UNIT_ID {
namespace {

LocalTime in(const char* zone)
{
    const QTimeZone timeZone(zone);
    EXPECT_TRUE(timeZone.isValid()) << zone;
    return LocalTime(timeZone);
}

TEST(LocalTime, IsoTextWritesTheOffsetInForceByHand)
{
    struct Case { const char* zone; std::int64_t ts; const char* text; };
    const Case cases[] = {
        {"UTC", 0, "1970-01-01T00:00:00+00:00"},
        {"Europe/Berlin", 1765753200, "2025-12-15T00:00:00+01:00"},
        {"Europe/Berlin", 1719792000, "2024-07-01T02:00:00+02:00"},
        {"America/Santiago", 1725768000, "2024-09-08T01:00:00-03:00"},
        {"America/Santiago", 1725767999, "2024-09-07T23:59:59-04:00"},
        {"Asia/Kolkata", 1700000000, "2023-11-15T03:43:20+05:30"},
        {"America/St_Johns", 1700000000, "2023-11-14T18:43:20-03:30"},
        {"UTC", -59037620033, "0099-03-04T05:06:07+00:00"},
        {"UTC", 253402300800, "10000-01-01T00:00:00+00:00"},
        {"Asia/Kolkata", 253402280999, "9999-12-31T23:59:59+05:30"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.zone);
        EXPECT_EQ(in(c.zone).iso(c.ts), QString::fromLatin1(c.text));
    }
}

// The zone's own conversion, written the way the reports write a time.
QString zoneIso(const QTimeZone& zone, std::int64_t ts)
{
    const QDateTime local = QDateTime::fromSecsSinceEpoch(ts, zone);
    const int minutes = local.offsetFromUtc() / 60;
    return local.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) + (minutes < 0 ? u'-' : u'+')
        + QStringLiteral("%1:%2").arg(std::abs(minutes) / 60, 2, 10, QLatin1Char('0')).arg(std::abs(minutes) % 60, 2, 10, QLatin1Char('0'));
}

// The texts are worked out once per stretch between two clock changes: at
// every change, on either side of it, in zones with odd offsets and in
// either direction of time, they are what the zone itself converts to.
TEST(LocalTime, IsoTextAndDayAgreeWithTheZoneAcrossClockChanges)
{
    const char* zones[] = {"UTC", "Europe/Berlin", "America/Santiago", "Australia/Lord_Howe",
                           "Asia/Kathmandu", "America/St_Johns", "Pacific/Apia", "Africa/Casablanca",
                           "Europe/Amsterdam"};
    for (const char* name : zones) {
        SCOPED_TRACE(name);
        const QTimeZone zone(name);
        ASSERT_TRUE(zone.isValid());
        std::vector<std::int64_t> times;
        // Around every change from 1900 to 2040 (Amsterdam's offset of 1937
        // held seconds, Apia skipped a whole day in 2011).
        for (const QTimeZone::OffsetData& change :
             zone.transitions(QDateTime(QDate(1900, 1, 1), QTime(0, 0), Qt::UTC),
                              QDateTime(QDate(2040, 1, 1), QTime(0, 0), Qt::UTC))) {
            const std::int64_t at = change.atUtc.toSecsSinceEpoch();
            for (const std::int64_t delta : {-86400, -3601, -1, 0, 1, 3599, 43200})
                times.push_back(at + delta);
        }
        for (std::int64_t ts = 1704067200; ts < 1704067200 + 400 * 86400; ts += 7919)
            times.push_back(ts);
        const LocalTime local(zone);
        for (const bool backwards : {false, true}) {
            std::vector<std::int64_t> ordered = times;
            if (backwards)
                std::reverse(ordered.begin(), ordered.end());
            for (const std::int64_t ts : ordered) {
                ASSERT_EQ(local.iso(ts), zoneIso(zone, ts)) << ts;
                ASSERT_EQ(local.day(ts), zoneIso(zone, ts).left(10)) << ts;
            }
        }
    }
}

TEST(LocalTime, DayOfATimeIsTheLocalDay)
{
    // 23:30 UTC on New Year's Eve: still the old year in London, the new one in Berlin.
    const std::int64_t ts = 1704065400;
    EXPECT_EQ(in("Europe/London").day(ts), QStringLiteral("2023-12-31"));
    EXPECT_EQ(in("Europe/Berlin").day(ts), QStringLiteral("2024-01-01"));
    EXPECT_EQ(in("America/Santiago").day(ts), QStringLiteral("2023-12-31"));
}

TEST(LocalTime, DayBoundsFollowTheClockChanges)
{
    struct Case { const char* zone; const char* day; std::int64_t start; std::int64_t seconds; };
    const Case cases[] = {
        {"Europe/Berlin", "2024-03-30", 1711753200, 86400},
        {"Europe/Berlin", "2024-03-31", 1711839600, 82800}, // clocks forward: 23 hours
        {"Europe/Berlin", "2024-10-27", 1729980000, 90000}, // clocks back: 25 hours
        {"America/Santiago", "2024-09-07", 1725681600, 86400},
        // The clocks skip from 00:00 to 01:00: the day starts at 01:00 and ends
        // at the next midnight, 23 hours later.
        {"America/Santiago", "2024-09-08", 1725768000, 82800},
        {"America/Santiago", "2024-04-06", 1712372400, 90000}, // midnight comes twice
        // The clocks skip a whole day: 2011-12-30 is no day there.
        {"Pacific/Apia", "2011-12-29", 1325152800, 86400},
        {"Pacific/Apia", "2011-12-30", 1325239200, 0},
        {"UTC", "2024-02-29", 1709164800, 86400},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.zone) + " " + c.day);
        const auto bounds = in(c.zone).bounds(QString::fromLatin1(c.day));
        EXPECT_EQ(bounds.start, c.start);
        EXPECT_EQ(bounds.end - bounds.start, c.seconds);
    }
}

// Over whole years, in zones with every kind of change, each day ends exactly
// where the next starts (no hour counted twice, none left out) and holds only
// times of that day.
TEST(LocalTime, ConsecutiveDaysNeitherOverlapNorLeaveAGap)
{
    for (const char* zone : {"UTC", "Europe/Berlin", "America/Santiago", "Australia/Lord_Howe", "Pacific/Apia",
                             "Asia/Kolkata"}) {
        SCOPED_TRACE(zone);
        const LocalTime time = in(zone);
        for (QDate date(2011, 1, 1); date < QDate(2012, 12, 31); date = date.addDays(1)) {
            const QString day = date.toString(Qt::ISODate);
            const auto bounds = time.bounds(day);
            const auto next = time.bounds(time.day(day, 1));
            ASSERT_EQ(bounds.end, next.start) << day.toStdString();
            ASSERT_GE(bounds.end - bounds.start, 0) << day.toStdString();
            if (bounds.end > bounds.start) {
                ASSERT_EQ(time.day(bounds.start), day);
                ASSERT_EQ(time.day(bounds.end - 1), day);
            }
        }
    }
}

TEST(LocalTime, TextThatIsNoDayGivesTheDistantPast)
{
    const LocalTime time = in("Europe/Berlin");
    for (const char* text : {"", "2024-02-30", "2024-2-3", "yesterday", "2024-03-31T00:00", "20240331"}) {
        SCOPED_TRACE(text);
        const auto bounds = time.bounds(QString::fromLatin1(text));
        EXPECT_EQ(bounds.start, -62135596800);
        EXPECT_EQ(bounds.end, -62135596800 + 86400);
    }
}

TEST(LocalTime, AddingDaysCountsCalendarDays)
{
    struct Case { const char* zone; const char* day; int days; const char* result; };
    const Case cases[] = {
        {"Europe/Berlin", "2024-03-31", 1, "2024-04-01"},
        {"America/Santiago", "2024-03-31", 1, "2024-04-01"},
        {"America/Santiago", "2024-09-07", 1, "2024-09-08"},
        {"America/Santiago", "2024-09-08", 1, "2024-09-09"},
        {"America/Santiago", "2024-09-09", -1, "2024-09-08"},
        {"Europe/Berlin", "2024-10-27", 1, "2024-10-28"},
        {"UTC", "2024-01-01", -1, "2023-12-31"},
        {"UTC", "2024-02-28", 1, "2024-02-29"},
        {"UTC", "2024-12-31", 366, "2026-01-01"},
        {"Pacific/Apia", "2011-12-29", 1, "2011-12-30"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.zone) + " " + c.day);
        EXPECT_EQ(in(c.zone).day(QString::fromLatin1(c.day), c.days), QString::fromLatin1(c.result));
    }
}

TEST(LocalTime, IsoWeeksAtTheTurnOfTheYear)
{
    struct Case { const char* day; const char* week; };
    const Case cases[] = {
        {"2021-01-03", "2020-W53"}, // a Sunday: last day of the old year's week 53
        {"2021-01-04", "2021-W01"},
        {"2024-12-30", "2025-W01"}, // a Monday: the new year's first week
        {"2026-12-31", "2026-W53"},
        {"2027-01-03", "2026-W53"},
        {"2027-01-04", "2027-W01"},
        {"2024-06-15", "2024-W24"},
        {"2024-1-5", "2024-W01"},     // three numbers are enough
        {"2024--01--05", "2024-W01"}, // empty pieces are dropped
        {"2024-02-30", "2024-02-30"}, // no such date
        {"2024-01", "2024-01"},
        {"2024-01-05-07", "2024-01-05-07"},
        {"week", "week"},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.day);
        EXPECT_EQ(LocalTime::isoWeek(QString::fromLatin1(c.day)), QString::fromLatin1(c.week));
    }
}

} // namespace
} // namespace QUILLMERE_UNIT_ID
} // namespace
} // namespace quillmere
