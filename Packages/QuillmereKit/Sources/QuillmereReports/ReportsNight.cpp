// The night report and the search for what drained the battery at night.
#include "QuillmereReports/Reports.h"

#include "QuillmereReports/ReportText.h"

#include <algorithm>
#include <limits>

namespace quillmere {

namespace {

// A sleep must last at least this long, three hours, to be reported as the night or to count among
// the earlier nights; verdictOf calls any shorter one unmeasured.
constexpr std::int64_t longSleep = 3 * 3600;
// A night is at most 36 hours old; its usual values come from the 21 days before it.
constexpr std::int64_t nightLookBack = 36 * 3600;
// The earlier nights are looked for in this span before the start of the night being reported.
constexpr std::int64_t historyLookBack = 21 * 86400;
// Only this many of the newest earlier nights feed the usual rates; older matches are dropped.
constexpr std::size_t earlierNights = 14;
// With fewer measured earlier nights than this, the usual drain falls back to typicalPerHour and
// no usual wake rate is given.
constexpr std::size_t fewestForUsual = 5;
// The usual drain per hour assumed when the earlier nights are too few to give one.
constexpr double typicalPerHour = 0.3;
// Floor on the median drain, so a very quiet history cannot make the usual rate near zero; a
// median of 0.05 is raised to 0.15.
constexpr double lowestUsualPerHour = 0.15;

// Turns an amount over a span of seconds into an amount per hour; 6 over 10800 seconds gives 2.
double perHour(double amount, std::int64_t seconds)
{
    return amount / (static_cast<double>(seconds) / 3600);
}

NightReport::Verdict verdictOf(const AwayPeriod& night, double usualPerHour)
{
    using Verdict = NightReport::Verdict;
    // A missing or negative drain, or a sleep under three hours, gives no verdict.
    if (!night.drain || night.seconds < longSleep || *night.drain < 0)
        return Verdict::unmeasured;
    const std::int64_t drain = *night.drain;
    // A drop under 4 is normal and one over 10 is very high, whatever the rate.
    if (drain < 4)
        return Verdict::normal;
    if (drain > 10)
        return Verdict::veryHigh;
    // The stored hourly rate is preferred; one is worked out from drain and length only when it is
    // absent.
    const double rate = night.drainPerHour.value_or(perHour(static_cast<double>(drain), night.seconds));
    // The 0.5 floor keeps a small rate from counting as high just because the usual rate is tiny.
    if (rate > 4 * usualPerHour && rate > 0.5)
        return Verdict::veryHigh;
    if (rate > 2 * usualPerHour && rate > 0.5)
        return Verdict::high;
    return Verdict::normal;
}

// Picks both the reported night and the earlier nights: a sleep of three hours or more that ended
// by the given time.
bool isLongSleepEndingBy(const AwayPeriod& period, std::int64_t by)
{
    return period.seconds >= longSleep && period.toTs <= by;
}

} // namespace

// Wake causes that lead to something the user can change, keyed by cause name; cause() names a
// wake source only when the top cause is a key here.
const std::map<QString, QString>& Reports::actionableWakes()
{
    static const std::map<QString, QString> actions{
        {QStringLiteral("bluetooth"), QStringLiteral("bluetooth")},
        {QStringLiteral("wifi"), QStringLiteral("network")},
    };
    return actions;
}

// System processes whose wake requests cause() leaves out, so that only other requesters can be
// blamed.
const std::set<QString>& Reports::macOSWakeRequesters()
{
    static const std::set<QString> names{
        QStringLiteral("dasd"),          QStringLiteral("powerd"),       QStringLiteral("mDNSResponder"),
        QStringLiteral("PowerUIAgent"),  QStringLiteral("apsd"),         QStringLiteral("sharingd"),
        QStringLiteral("bluetoothd"),    QStringLiteral("locationd"),    QStringLiteral("timed"),
        QStringLiteral("backupd"),       QStringLiteral("cloudd"),       QStringLiteral("softwareupdated"),
        QStringLiteral("UserEventAgent"), QStringLiteral("calaccessd"),  QStringLiteral("remindd"),
        QStringLiteral("corespeechd"),   QStringLiteral("rapportd"),
    };
    return names;
}

// Tries the dark wakes first and the wake requests second; when neither test holds, the cause is
// left empty.
NightCause Reports::cause(const AwayPeriod& period, std::optional<double> usualWakesPerHour) const
{
    if (period.darkWakes > 0) {
        // The top cause is named only if it maps to an action, makes more than half the dark
        // wakes, and the wake rate beats 1.5 times the usual one or no usual rate is known. With
        // 10 dark wakes in 8 hours, 6 of them bluetooth, 6 beats 5 and 1.25 per hour beats 1.5 ×
        // 0.5 = 0.75.
        const auto top = topCause(period.causes);
        const auto action = top ? actionableWakes().find(*top) : actionableWakes().end();
        if (action != actionableWakes().end()) {
            const std::int64_t count = period.causes.at(*top);
            const auto wakes = static_cast<double>(period.darkWakes);
            const bool most = static_cast<double>(count) > 0.5 * wakes;
            const bool aboveUsual = !usualWakesPerHour || perHour(wakes, period.seconds) > 1.5 * *usualWakesPerHour;
            if (most && aboveUsual)
                return {NightCause::Kind::wakeSource, *top, count, action->second};
        }
    }

    std::map<QString, std::int64_t> requests;
    // Counts the period's wake requests per process; a requester needs at least three to be named.
    for (const WakeRequestRecord& request : m_history->wakeRequests(period.fromTs, period.toTs)) {
        if (!macOSWakeRequesters().contains(request.process))
            ++requests[request.process];
    }
    // The map runs in name order, so the first of equal counts is the name that sorts first.
    if (const auto top = topCause(requests); top && requests.at(*top) >= 3)
        return {NightCause::Kind::wakeRequester, *top, requests.at(*top), std::nullopt};
    return {};
}

// Finds spans in [from, to) where the display was off while the Mac stayed awake on battery for at
// least 30 minutes, each with its charge drop and the processes that held it awake.
std::vector<DarkStretch> Reports::darkStretches(std::int64_t from, std::int64_t to) const
{
    checkReach(from);
    // Only display and sleep events inside the window are kept, in the order powerEvents gives
    // them.
    std::vector<const PowerEventRecord*> events;
    for (const PowerEventRecord& event : powerEvents()) {
        if (event.ts >= from && event.ts < to
            && (event.kind == PowerEventKind::displayOff || event.kind == PowerEventKind::displayOn
                || event.kind == PowerEventKind::sleep))
            events.push_back(&event);
    }
    std::vector<DarkStretch> stretches;
    for (auto off = events.begin(); off != events.end(); ++off) {
        if ((*off)->kind != PowerEventKind::displayOff)
            continue;
        const std::int64_t start = (*off)->ts;
        // Every display-off starts a stretch of its own, up to the display
        // coming on or the Mac going to sleep.
        const auto ending = std::find_if(off + 1, events.end(), [](const PowerEventRecord* event) {
            return event->kind != PowerEventKind::displayOff;
        });
        // With no later display-on or sleep, the stretch runs to the window's end.
        const std::int64_t end = ending == events.end() ? to : (*ending)->ts;
        // Stretches under 30 minutes are dropped.
        if (end - start < 1800)
            continue;
        const std::vector<SessionRecord>& awake = m_lists->awakeSessions;
        // The stretch counts only if the display went off during an awake session on battery.
        const bool awakeOnBattery = std::any_of(awake.begin(), awake.end(), [start](const SessionRecord& session) {
            return session.mode == PowerMode::onBattery && session.start <= start && start <= sessionEnd(session);
        });
        if (!awakeOnBattery)
            continue;
        DarkStretch stretch{start, end, end - start, std::nullopt, {}};
        // The drain is the first reading's charge minus the last's, reading from two minutes
        // before the start; with fewer than two readings it stays unknown.
        const auto readings = m_history->readings(start - 120, end + 1);
        if (readings.size() >= 2)
            stretch.drain = readings.front().charge - readings.back().charge;
        stretch.holders = holders(start, end);
        stretches.push_back(std::move(stretch));
    }
    return stretches;
}

// Adds up, per name, how long sleep blockers held the Mac awake within [from, to), counting
// overlaps once; names held under a minute are left out, the rest are listed longest first.
std::vector<DarkStretch::Holder> Reports::holders(std::int64_t from, std::int64_t to) const
{
    std::map<QString, std::vector<std::pair<std::int64_t, std::int64_t>>> held;
    for (const SleepBlockerRecord& blocker : m_history->sleepBlockers(from, to)) {
        // The power daemon holds the Mac awake for the lit display itself; that is no culprit.
        if (blocker.holder == QLatin1String("powerd")
            && blocker.name.contains(QLatin1String("display is on"), Qt::CaseInsensitive))
            continue;
        // A blocker is credited to the process it acted for when one is given, else to its holder;
        // it is clipped to the window and dropped if nothing is left.
        auto& ranges = held[blocker.onBehalfOf.value_or(blocker.holder)];
        const std::int64_t start = std::max(blocker.start, from);
        const std::int64_t end = std::min(blocker.end, to);
        if (start < end)
            ranges.emplace_back(start, end);
    }
    std::vector<DarkStretch::Holder> result;
    for (auto& [name, ranges] : held) {
        const std::int64_t seconds = unionLength(std::move(ranges));
        if (seconds >= 60)
            result.push_back({name, seconds});
    }
    // Names are already in order; keep it among equal lengths.
    std::stable_sort(result.begin(), result.end(),
                     [](const DarkStretch::Holder& a, const DarkStretch::Holder& b) { return a.seconds > b.seconds; });
    return result;
}

// Sorts the ranges by start, then adds only the part of each range past the furthest end seen so
// far; (0,10), (5,20), (30,40) give 10 + 10 + 10 = 30.
std::int64_t Reports::unionLength(std::vector<std::pair<std::int64_t, std::int64_t>> ranges)
{
    std::stable_sort(ranges.begin(), ranges.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::int64_t coveredUntil = std::numeric_limits<std::int64_t>::min();
    std::int64_t total = 0;
    for (const auto& [start, end] : ranges) {
        // A range wholly inside time already covered adds nothing.
        if (end <= coveredUntil)
            continue;
        total += end - std::max(start, coveredUntil);
        coveredUntil = end;
    }
    return total;
}

// Reports the last long sleep ending within 36 hours of now and judges its drain and wakes against
// the earlier nights.
std::optional<NightReport> Reports::lastNight(std::int64_t now) const
{
    std::optional<AwayPeriod> night;
    // Only sleeps of three hours or more count, here and among the earlier
    // nights; the report reads only their figures, every minute in the agent.
    for (AwayPeriod& period : awayPeriods(now - nightLookBack, now + 1, longSleep, PeriodTexts::leftOut)) {
        // Each later match replaces the one before, so the night listed last is kept.
        if (isLongSleepEndingBy(period, now))
            night = std::move(period);
    }
    if (!night)
        return std::nullopt;

    std::vector<AwayPeriod> earlier;
    for (AwayPeriod& period :
         awayPeriods(night->fromTs - historyLookBack, night->fromTs, longSleep, PeriodTexts::leftOut)) {
        if (isLongSleepEndingBy(period, night->fromTs))
            earlier.push_back(std::move(period));
    }
    // Keeps only the last earlierNights entries in list order.
    if (earlier.size() > earlierNights)
        earlier.erase(earlier.begin(), earlier.end() - earlierNights);

    std::vector<double> drains;
    std::vector<double> wakeRates;
    for (const AwayPeriod& period : earlier) {
        // A night counts toward the usual drain only with a non-negative drain and a stored hourly
        // rate; any night of positive length counts toward the wake rate.
        if (period.drain && *period.drain >= 0 && period.drainPerHour)
            drains.push_back(*period.drainPerHour);
        if (period.seconds > 0)
            wakeRates.push_back(perHour(static_cast<double>(period.darkWakes), period.seconds));
    }
    const bool typical = drains.size() < fewestForUsual;
    const double usualPerHour = typical ? typicalPerHour : std::max(lowestUsualPerHour, median(drains));
    const std::optional<double> usualWakesPerHour =
        wakeRates.size() < fewestForUsual ? std::nullopt : std::optional(median(wakeRates));

    NightReport report;
    report.fromTs = night->fromTs;
    report.toTs = night->toTs;
    report.seconds = night->seconds;
    report.overnight = coversNight(night->fromTs, night->toTs, m_time);
    report.startCharge = night->startCharge;
    report.endCharge = night->endCharge;
    report.drain = night->drain;
    report.drainPerHour = night->drainPerHour;
    report.usualPerHour = roundedHalfEven(usualPerHour, 2);
    report.usualIsTypical = typical;
    report.verdict = verdictOf(*night, usualPerHour);
    report.darkWakes = night->darkWakes;
    report.wakeCauses = night->causes;
    if (usualWakesPerHour)
        report.usualWakesPerHour = roundedHalfEven(*usualWakesPerHour, 1);
    report.cause = cause(*night, usualWakesPerHour);
    // Dark stretches are looked for in the 24 hours before the night ended.
    report.awakeInTheDark = darkStretches(night->toTs - 86400, night->toTs);
    return report;
}

// Takes the values by copy, so sorting leaves the caller's vector alone; empty gives 0, and an
// even count averages the middle two, so {1, 3, 4, 8} gives 3.5.
double Reports::median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    if (values.size() % 2 == 1)
        return values[middle];
    return (values[middle - 1] + values[middle]) / 2;
}

// Walks day by day from the start's day to the end's, true once the sleep overlaps a day's first
// six hours by an hour or more. A sleep from 23:00 to 02:00 misses its first day's early morning
// but overlaps the next one by two hours.
bool Reports::coversNight(std::int64_t from, std::int64_t to, const LocalTime& time)
{
    // The early morning is the six hours after local midnight, counted in
    // seconds: on a night the clocks change it ends at 05:00 or 07:00.
    QString day = time.day(from);
    const QString lastDay = time.day(to);
    while (true) {
        const std::int64_t midnight = time.bounds(day).start;
        if (std::min(midnight + 21600, to) - std::max(midnight, from) >= 3600)
            return true;
        // The end's own day is the last checked; day texts compare in day order.
        if (day >= lastDay)
            return false;
        day = time.day(day, 1);
    }
}

} // namespace quillmere
