#pragma once

#include "QuillmereCore/CurrentReading.h"
#include "QuillmereStorage/BatteryStore.h"

#include <QTimeZone>

#include <cstdint>
#include <optional>

namespace quillmere::bench {

// Where every benchmark's synthetic history ends: 15 December 2026, 13:05 UTC.
inline constexpr std::int64_t historyEnd = 1797339900;

// The laptop at a moment of the benchmarks: on battery at 64 %, drawing 14.2 W.
inline CurrentReading onBattery(std::int64_t ts, const QTimeZone& zone)
{
    CurrentReading current(ts, CurrentReading::localTimeText(ts, zone), 92, 213, QStringLiteral("Normal"), 64, false,
                           false, false, std::nullopt, {30.5, 52.1, 38.0});
    current.systemMW = 14200;
    return current;
}

// One recording step of the laptop on battery: a reading at ts, the session
// it continues (or starts) and an app sweep.
inline void recordStep(BatteryStore& store, std::int64_t ts, std::optional<SessionRecord>& session)
{
    ReadingRecord reading;
    reading.ts = ts;
    reading.charge = 64;
    reading.systemMilliwatts = 14200;
    store.transaction([&] {
        store.saveReading(reading);
        if (!session) {
            session = SessionRecord::opening(ts, PowerMode::onBattery, false, 64, std::nullopt);
            session->id = store.saveSession(*session);
        } else {
            session->last = ts;
            store.saveSession(*session);
        }
        AppSweep sweep;
        sweep.ts = ts;
        sweep.mode = PowerMode::onBattery;
        sweep.apps = {{QStringLiteral("Browser"), 30, 40, 1.5}, {QStringLiteral("Editor"), 10, 12, 0.4}};
        store.saveSweep(sweep);
    });
}

} // namespace quillmere::bench
