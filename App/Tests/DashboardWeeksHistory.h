#pragma once

// Three and a half weeks of Berlin history around the night the clocks go
// back (2024-10-27), for the tests of full dashboard builds: every evening a
// session on battery runs past midnight with app sweeps, every morning one
// charges, and one day holds only the night's end.
#include "QuillmereStorage/BatteryStore.h"

#include "TestSupport/HistoryRecords.h"

#include <QDateTime>
#include <QTimeZone>

#include <cstdint>

namespace quillmere::test {

inline const QDate weeksFirstDay(2024, 10, 14);
inline constexpr int weeksDays = 24;
// The day whose morning and evening stay empty.
inline constexpr int weeksQuietDay = 10;

inline std::int64_t weeksTime(int day, int hour, int minute, const QTimeZone& zone)
{
    return QDateTime(weeksFirstDay.addDays(day), QTime(hour, minute), zone).toSecsSinceEpoch();
}

inline void writeWeeksHistory(BatteryStore& store, const QTimeZone& zone)
{
    constexpr std::int64_t halfHour = 1800;
    for (int day = 0; day < weeksDays; ++day) {
        if (day == weeksQuietDay)
            continue;
        const std::int64_t charging = weeksTime(day, 9, 0, zone);
        store.saveSession(session(charging, charging + 4 * halfHour, PowerMode::charging, 40, 90));
        for (int step = 0; step <= 4; ++step)
            store.saveReading(reading(charging + step * halfHour, 40 + 10 * step + day % 3, PowerMode::charging));

        const std::int64_t evening = weeksTime(day, 22, 30, zone);
        store.saveSession(session(evening, evening + 6 * halfHour, PowerMode::onBattery, 90, 72 - day % 5));
        for (int step = 0; step <= 6; ++step) {
            const std::int64_t ts = evening + step * halfHour;
            store.saveReading(reading(ts, 90 - 3 * step - (step == 6 ? day % 5 : 0)));
            AppSweep sweep;
            sweep.ts = ts + 60;
            sweep.apps = {{QStringLiteral("Editor"), 10.0 + day % 7, 4.5, 0},
                          {QStringLiteral("Browser"), 20.0 + step, 8.25, 1.5},
                          {QStringLiteral("Player ") + QString::number(day % 4), 5, 1, 0}};
            store.saveSweep(sweep);
        }
    }
}

} // namespace quillmere::test
