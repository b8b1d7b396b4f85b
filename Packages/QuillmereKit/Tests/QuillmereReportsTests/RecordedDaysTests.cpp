#include "ListedHistory.h"

#include "QuillmereReports/Reports.h"
#include "QuillmereStorage/BatteryStore.h"

#include <QDateTime>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace quillmere {
namespace {
namespace QUILLMERE_UNIT_ID {
namespace {

// The recorded days as the plain definition has them: every calendar day
// from the first reading's to today's, kept when it holds a reading.
std::vector<QString> walkedDays(ReportHistory& history, const LocalTime& time, const QString& today)
{
    std::vector<QString> days {today};
    if (const std::optional<std::int64_t> first = history.firstReadingTime(false)) {
        for (QString day = time.day(*first); day < today; day = time.day(day, 1)) {
            const LocalTime::Bounds bounds = time.bounds(day);
            if (history.hasReadings(bounds.start, bounds.end))
                days.push_back(day);
        }
    }
    std::sort(days.begin(), days.end(), std::greater<>());
    return days;
}

std::int64_t local(const char* date, const char* clock, const QTimeZone& zone)
{
    return QDateTime(QDate::fromString(QString::fromLatin1(date), Qt::ISODate),
                     QTime::fromString(QString::fromLatin1(clock), Qt::ISODate), zone)
        .toSecsSinceEpoch();
}

// Readings at the edges of days on which the clocks change, in the hour that
// comes twice, after a long silence and from a clock that had stopped in 1970.
TEST(RecordedDays, TheSameAsWalkingEveryDay)
{
    struct Case {
        const char* zone;
        std::vector<std::pair<const char*, const char*>> readings; // local date and time
        const char* today;
    };
    const Case cases[] = {
        {"Europe/Berlin",
         {{"2024-03-30", "23:59:59"}, {"2024-03-31", "00:00:00"}, {"2024-03-31", "03:00:00"}, {"2024-04-01", "00:00:00"},
          {"2024-10-27", "02:30:00"}, {"2024-10-27", "23:59:59"}, {"2024-10-29", "12:00:00"}},
         "2024-11-02"},
        // The clocks went forward at midnight: the day began at 01:00.
        {"America/Sao_Paulo",
         {{"2018-11-03", "23:59:59"}, {"2018-11-04", "01:00:00"}, {"2018-11-05", "00:00:00"}},
         "2018-11-06"},
        // The last day of 2011 but one never happened here.
        {"Pacific/Apia", {{"2011-12-29", "23:59:59"}, {"2011-12-31", "00:00:00"}}, "2012-01-02"},
        {"UTC", {{"1970-01-01", "00:00:05"}, {"2021-06-01", "08:00:00"}, {"2024-02-29", "23:59:59"}}, "2024-03-04"},
        // Readings later than today count for nothing.
        {"UTC", {{"2024-03-05", "10:00:00"}}, "2024-03-04"},
        {"UTC", {}, "2024-03-04"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.zone) + " " + c.today);
        const QTimeZone zone(c.zone);
        auto listed = std::make_shared<test::ListedHistory>();
        auto store = std::make_shared<BatteryStore>(std::make_unique<Database>(QStringLiteral(":memory:")));
        for (const auto& [date, clock] : c.readings) {
            listed->readingList.push_back(test::reading(local(date, clock, zone), 50));
            store->saveReading(listed->readingList.back());
        }
        const QString today = QString::fromLatin1(c.today);
        const std::vector<QString> walked = walkedDays(*listed, LocalTime(zone), today);
        EXPECT_EQ(Reports(listed, zone, true).recordedDays(today), walked);
        EXPECT_EQ(Reports(store, zone, true).recordedDays(today), walked);
    }
}

// A reading from a clock beyond the calendar's reach has no day: it lists
// nothing and does not hide the days after it.
TEST(RecordedDays, ATimeBeyondTheCalendar)
{
    auto store = std::make_shared<BatteryStore>(std::make_unique<Database>(QStringLiteral(":memory:")));
    store->saveReading(test::reading(std::numeric_limits<std::int64_t>::min() + 1000, 50));
    store->saveReading(test::reading(local("2024-03-01", "12:00:00", QTimeZone::utc()), 50));
    EXPECT_EQ(Reports(store, QTimeZone::utc(), true).recordedDays(QStringLiteral("2024-03-03")),
              (std::vector<QString> {"2024-03-03", "2024-03-01"}));
}

} // namespace
} // namespace QUILLMERE_UNIT_ID
} // namespace
} // namespace quillmere
