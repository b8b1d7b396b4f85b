/*
 * Fills a battery store with synthetic history. write walks the days from end minus days × 86400,
 * writes each day in its own transaction, and then counts the rows of each table. Each day plans
 * dark-wake stretches across the night and awake stretches across the day. It writes a health
 * check at wake time, then each stretch as readings with one session, and finally the day's power
 * events. Charge, plug state, cycles and health live in members and carry over from stretch to
 * stretch and day to day, so each day starts where the one before it ended. App sweeps are written
 * only for the last 90 days.
 */
#include "HistoryGenerator/HistoryGenerator.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace quillmere::bench {

namespace {

constexpr std::int64_t day = 86400;
constexpr std::int64_t hour = 3600;
constexpr std::int64_t designMAh = 6249;
// Only the last sweptDays days get app sweeps.
constexpr int sweptDays = 90;
// Sweeps draw from 150 app names.
constexpr std::int64_t appPool = 150;
// Marks a charge that no longer changes. The time arithmetic below checks for it so it never
// overflows.
constexpr std::int64_t never = std::numeric_limits<std::int64_t>::max();

std::int64_t countOf(BatteryStore& store, const char* table)
{
    // COUNT(*) always returns one row, so the first result is read without a check.
    return *store.database().queryFirst(QStringLiteral("SELECT COUNT(*) FROM ") + QLatin1String(table), {},
                                        [](const Row& row) { return row.integer(0); });
}

// The first 14 indexes give the listed names, and later ones give numbered helpers: index 14 is
// "Helper 001" and index 149 is "Helper 136".
QString appName(std::int64_t index)
{
    static const char* const known[] = {"Safari", "Mail", "Xcode", "Slack", "Music", "Terminal", "Finder",
                                        "Photos", "Messages", "Calendar", "Notes", "Preview", "Zoom", "Figma"};
    constexpr auto knownCount = std::int64_t(std::size(known));
    if (index < knownCount)
        return QString::fromLatin1(known[index]);
    return QStringLiteral("Helper %1").arg(index - knownCount + 1, 3, 10, QLatin1Char('0'));
}

} // namespace

HistoryGenerator::HistoryGenerator(BatteryStore& store, std::uint64_t seed)
    : m_store(store)
    , m_random(seed)
{
}

HistorySummary HistoryGenerator::write(int days, std::int64_t end)
{
    const std::int64_t first = end - days * day;
    for (int index = 0; index < days; ++index) {
        const std::int64_t dayStart = first + index * day;
        // Days with index at or above days − 90 get sweeps. With fewer than 90 days, every day
        // does.
        m_store.transaction([&] { writeDay(dayStart, index >= days - sweptDays); });
    }
    return HistorySummary{
        .readings = countOf(m_store, "readings"),
        .sessions = countOf(m_store, "sessions"),
        .powerEvents = countOf(m_store, "power_events"),
        .healthChecks = countOf(m_store, "health_checks"),
        .sweeps = countOf(m_store, "app_sweeps"),
        .appSamples = countOf(m_store, "app_samples"),
    };
}

std::int64_t HistoryGenerator::between(std::int64_t low, std::int64_t high)
{
    // The bounds are inclusive: between(0, 9) gives 0 to 9.
    return low + std::int64_t(m_random() % std::uint64_t(high - low + 1));
}

void HistoryGenerator::writeDay(std::int64_t dayStart, bool withSweeps)
{
    // Wake time falls between 07:00 and 09:00 and sleep between 21:00 and 23:30 after the day's
    // start.
    const std::int64_t wake = dayStart + 7 * hour + between(0, 2 * hour);
    const std::int64_t sleep = dayStart + 21 * hour + between(0, 2 * hour + 1800);
    const std::int64_t sessions = between(10, 60);
    // The number of awake stretches is 3 to 10, and the rest of the sessions are dark wakes. For
    // example, 10 sessions give 5 awake and 5 dark, and 60 sessions give 7 awake and 53 dark.
    const std::int64_t awakeCount = 3 + sessions % 8;
    const std::int64_t darkCount = sessions - awakeCount;

    std::vector<Stretch> stretches;
    // The night's dark wakes, spread over the hours before waking up.
    const std::int64_t nightStart = dayStart + 1800;
    // The night runs from 00:30 to 10 minutes before waking and is split evenly among the dark
    // wakes. Each one starts up to a third of a slot late and lasts 30 to 150 s.
    const std::int64_t spacing = (wake - 600 - nightStart) / std::max<std::int64_t>(darkCount, 1);
    for (std::int64_t i = 0; i < darkCount; ++i) {
        const std::int64_t start = nightStart + i * spacing + between(0, spacing / 3);
        stretches.push_back({start, start + between(30, 150), true});
    }
    // The day, cut into sessions by breaks longer than a session's longest gap.
    const std::int64_t piece = (sleep - wake) / awakeCount;
    for (std::int64_t i = 0; i < awakeCount; ++i) {
        const std::int64_t start = wake + i * piece;
        stretches.push_back({start, start + piece - between(700, 1800), false});
    }

    writeHealthCheck(wake);
    for (const Stretch& stretch : stretches) {
        if (!stretch.darkWake) {
            // The plug state changes only at awake stretches: it plugs in below 30 %, unplugs
            // above 90 % when plugged, and otherwise toggles with a chance of 3 in 10.
            if (m_charge < 30)
                m_pluggedIn = true;
            else if (m_charge > 90 && m_pluggedIn)
                m_pluggedIn = false;
            else if (between(0, 9) < 3)
                m_pluggedIn = !m_pluggedIn;
        }
        const PowerMode mode =
            !m_pluggedIn ? PowerMode::onBattery : (m_charge >= 100 ? PowerMode::fullyCharged : PowerMode::charging);
        writeStretch(stretch, mode, withSweeps);
    }
    writePowerEvents(stretches);
    // Health falls by 0.012 each day, about 4.4 points a year, and never goes below 70.
    m_health = std::max(70.0, m_health - 0.012);
}

void HistoryGenerator::writeStretch(const Stretch& stretch, PowerMode mode, bool withSweeps)
{
    // How long until the charge moves by one point.
    const auto changeAfter = [&]() -> std::int64_t {
        switch (mode) {
        case PowerMode::onBattery:
            // Seconds until the next one-point change. On battery it is slower in a dark wake;
            // when fully charged, the charge never changes.
            return stretch.darkWake ? between(600, 1200) : between(150, 420);
        case PowerMode::charging:
            return between(70, 130);
        default:
            return never;
        }
    };
    // The next change after ts; never stays never rather than wrap around.
    const auto changeFrom = [&](std::int64_t ts) {
        const std::int64_t after = changeAfter();
        return after == never ? never : ts + after;
    };
    const std::int64_t startCharge = m_charge;
    std::int64_t nextMinute = stretch.start;
    std::int64_t nextChange = changeFrom(stretch.start);
    std::int64_t last = stretch.start;
    // Merges two clocks, one reading a minute and one at each charge step. When both fall on the
    // same second, one reading records the step.
    while (std::min(nextMinute, nextChange) <= stretch.end) {
        const std::int64_t ts = std::min(nextMinute, nextChange);
        if (ts == nextChange) {
            if (mode == PowerMode::onBattery) {
                // Charge never falls below 1. Each drop adds 0.01 cycles, so 100 drops make one
                // cycle.
                m_charge = std::max<std::int64_t>(1, m_charge - 1);
                m_cycles += 0.01;
            } else if (m_charge < 100) {
                ++m_charge;
            }
            // While charging, scheduling stops once the charge reaches 100, and the rest of the
            // stretch gets only minute readings.
            nextChange = m_charge < 100 || mode == PowerMode::onBattery ? changeFrom(ts) : never;
        }
        const bool onTheMinute = ts == nextMinute;
        if (onTheMinute)
            nextMinute += 60;

        ReadingRecord reading{.ts = ts, .charge = m_charge, .mode = mode};
        reading.darkWake = stretch.darkWake;
        reading.remainingMAh = m_charge * 57;
        reading.fullChargeMAh = 5700;
        reading.voltageMV = 11000 + m_charge * 15;
        reading.amperageMA = mode == PowerMode::onBattery ? -between(300, 2500) : between(0, 3000);
        // For example, 11,960 mV × −1,240 mA / 1000 gives −14,830 mW.
        reading.batteryMilliwatts = *reading.voltageMV * *reading.amperageMA / 1000;
        reading.systemMilliwatts = between(3000, 30000);
        reading.thermal = 0;
        reading.batteryTemperature = double(between(280, 380)) / 10;
        reading.chipTemperature = double(between(380, 850)) / 10;
        m_store.saveReading(reading);
        last = ts;

        // Sweeps are written only on minute readings of awake stretches, and only on days chosen
        // for sweeps.
        if (onTheMinute && withSweeps && !stretch.darkWake)
            writeSweep(ts, mode);
    }
    // The session is written after its readings. It opens with the charge the stretch started with
    // and closes at the last reading.
    SessionRecord session = SessionRecord::opening(stretch.start, mode, stretch.darkWake, startCharge,
                                                   startCharge * 57);
    session.last = last;
    session.end = last;
    session.endCharge = m_charge;
    session.endMAh = m_charge * 57;
    m_store.saveSession(session);
}

void HistoryGenerator::writeSweep(std::int64_t ts, PowerMode mode)
{
    AppSweep sweep{.ts = ts, .mode = mode};
    const std::int64_t count = between(15, 60);
    // A stride prime to the pool's size visits distinct apps.
    const std::int64_t offset = between(0, appPool - 1);
    for (std::int64_t i = 0; i < count; ++i) {
        const double cpu = double(between(1, 4000)) / 100;
        const double gpu = between(0, 3) == 0 ? double(between(1, 3000)) / 100 : 0;
        sweep.apps.push_back(AppUsage{appName((offset + i * 7) % appPool), cpu, cpu * 1.3, gpu});
    }
    sweep.chipTemperature = double(between(400, 800)) / 10;
    sweep.machine.memoryPressure = 1;
    sweep.machine.memoryUsed = double(between(400, 950)) / 10;
    sweep.machine.appsOpen = between(4, 25);
    // The front app is always the sweep's first entry.
    sweep.machine.frontApp = sweep.apps.front().app;
    sweep.machine.idleSeconds = between(0, 300);
    m_store.saveSweep(sweep);
}

void HistoryGenerator::writePowerEvents(const std::vector<Stretch>& stretches)
{
    std::vector<PowerEventRecord> events;
    const auto add = [&](std::int64_t ts, PowerEventKind kind) {
        // Every event records the charge and plug state at the time this runs, which is after all
        // of the day's stretches.
        events.push_back(PowerEventRecord{.ts = ts, .kind = kind, .charge = m_charge, .onBattery = !m_pluggedIn});
    };
    std::vector<const Stretch*> awake;
    for (const Stretch& stretch : stretches) {
        add(stretch.start, stretch.darkWake ? PowerEventKind::darkWake : PowerEventKind::wake);
        if (!stretch.darkWake) {
            add(stretch.start + 1, PowerEventKind::displayOn);
            add(stretch.end - 1, PowerEventKind::displayOff);
            awake.push_back(&stretch);
        }
        add(stretch.end + 1, PowerEventKind::sleep);
    }
    // The display dims and comes back while the user is away for a moment.
    const std::int64_t target = between(20, 200);
    // Adds display off-and-on pairs until the count plus one reaches the target. If the day
    // already has that many events, none are added. awake is never empty, because each day has at
    // least three awake stretches.
    while (std::int64_t(events.size()) + 1 < target) {
        const Stretch& stretch = *awake[std::size_t(between(0, std::int64_t(awake.size()) - 1))];
        // The dim starts between 60 s after the stretch begins and 120 s before it ends, and lasts
        // 5 to 60 s.
        const std::int64_t off = between(stretch.start + 60, stretch.end - 120);
        add(off, PowerEventKind::displayOff);
        add(off + between(5, 60), PowerEventKind::displayOn);
    }
    m_store.addPowerEvents(events);
}

void HistoryGenerator::writeHealthCheck(std::int64_t ts)
{
    const auto health = std::int64_t(std::lround(m_health));
    // Integer arithmetic: a health of 92 gives 6249 × 92 / 100 = 5749 mAh.
    const std::int64_t full = designMAh * health / 100;
    m_store.saveHealthCheck(HealthCheck{.ts = ts,
                                        .health = health,
                                        .cycles = std::int64_t(m_cycles),
                                        .condition = QStringLiteral("Normal"),
                                        .fullChargeMAh = full,
                                        .nominalMAh = full + 50,
                                        .designMAh = designMAh});
}

} // namespace quillmere::bench
