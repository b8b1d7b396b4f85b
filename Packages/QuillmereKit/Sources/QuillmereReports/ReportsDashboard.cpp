// The dashboard's whole document.
#include "QuillmereReports/Reports.h"

#include "QuillmereReports/ReportText.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

namespace quillmere {

namespace {

// How many of the newest awake sessions today's totals and the session rows look at.
constexpr std::size_t recentSessionsScanned = 200;
constexpr std::size_t recentSessionRows = 6;
// The live apps listed; the battery apps are as many as a day's report lists.
constexpr std::size_t appsListed = 8;
constexpr std::size_t healthRowsListed = 90;

// A session worth a row: five minutes or more, or a charge that moved two points.
bool isWorthARow(const SessionRecord& session)
{
    return session.end.value_or(session.last) - session.start >= 300
        || std::abs(session.endCharge - session.startCharge) >= 2;
}

} // namespace

Reports::Dashboard Reports::dashboard(const DashboardMoment& at, nlohmann::json current) const
{
    return dashboard(at, std::move(current), nullptr);
}

Reports::Dashboard Reports::dashboard(const DashboardMoment& at, nlohmann::json current, DashboardCache& cache) const
{
    return dashboard(at, std::move(current), &cache);
}

Reports::Dashboard Reports::dashboard(const DashboardMoment& at, nlohmann::json current, DashboardCache* cache) const
{
    const std::int64_t now = at.now;
    const std::int64_t dayAgo = now - 86400;
    const QString today = m_time.day(now);
    const std::int64_t dayStart = m_time.bounds(today).start;

    // The newest sessions first.
    const std::vector<SessionRecord>& newest = m_lists->awakeSessions;
    const std::size_t scanned = std::min(recentSessionsScanned, newest.size());
    const std::vector<SessionRecord> recent(newest.rbegin(), newest.rbegin() + std::ptrdiff_t(scanned));

    // Time per power state today. An open session counts up to its latest
    // reading, not up to now: nothing is known of the time since.
    std::map<PowerMode, std::int64_t> secondsByMode;
    for (const SessionRecord& session : recent) {
        const std::int64_t from = std::max(session.start, dayStart);
        const std::int64_t to = std::min(now, sessionEnd(session));
        if (from < to)
            secondsByMode[session.mode] += to - from;
    }
    const auto secondsIn = [&](PowerMode mode) {
        const auto found = secondsByMode.find(mode);
        return found == secondsByMode.end() ? 0 : found->second;
    };
    const std::int64_t battery = secondsIn(PowerMode::onBattery);
    const std::int64_t charging = secondsIn(PowerMode::charging);
    const std::int64_t idle = secondsIn(PowerMode::fullyCharged) + secondsIn(PowerMode::notCharging);
    const std::int64_t awake = battery + charging + idle;

    const std::optional<SessionRecord> ongoing = currentSession();
    const std::optional<std::int64_t> sweptAt = m_history->latestSweepTime();

    std::vector<DashboardData::LiveApp> live;
    for (WidgetSnapshot::TopApp& app : liveApps(appsListed))
        live.push_back({std::move(app.app), app.cpu, app.power, app.gpu});

    std::optional<DrainEstimate> drain;
    if (ongoing)
        drain = drainEstimate(*ongoing, at.charge);

    std::vector<AwayPeriod> away = awayPeriods(dayAgo, now + 1);
    NowActivity activity = nowActivity(dayAgo, now + 1);

    const std::vector<QString> recorded = cache ? cache->recordedDays(*this, today) : recordedDays(today);
    // The wear and the health changes need nothing of the days: with a
    // cache whose workers build the days on other threads, they are made
    // meanwhile.
    WearInsights wear;
    std::vector<HealthChange> changes;
    const auto besideTheDays = [&] {
        wear = wearInsights(now, cache);
        changes = cache ? cache->healthChanges(*this, at.designCycles, m_history->firstReadingTime(true))
                        : healthChanges(at.designCycles);
    };
    DashboardCache::DayReports days =
        cache ? cache->dailyReports(*this, recorded, today, besideTheDays) : DashboardCache::DayReports {};
    if (!cache) {
        besideTheDays();
        eachDailyReport(recorded, [&days](DailyReport built) {
            auto report = std::make_shared<const DailyReport>(std::move(built));
            days.emplace(report->summary.date, DashboardCache::DayReport {report->summary, report, {}});
        });
    }
    // Today's report already holds the apps of the whole day, which are the
    // apps up to now unless app activity was stored after now (a clock that
    // was ahead): then they are read again for the window up to now.
    // Either way they are the apps of today up to now, which the day
    // comparison names too.
    std::vector<DailyReport::AppSummary> batteryApps;
    const auto todays = days.find(today);
    const std::int64_t dayEnd = m_time.bounds(today).end;
    if (todays != days.end() && todays->second.report && m_history->sweeps(now + 1, dayEnd).empty()
        && m_history->appSamples(now + 1, dayEnd).empty())
        batteryApps = todays->second.report->apps;
    else
        batteryApps = appSummary(dayStart, now + 1, dayAppsListed);
    const std::optional<DayCompare> compared = dayCompare(now, &batteryApps);

    // Each app once, where it first appears: the live apps, then today's.
    QStringList names;
    const auto name = [&names](const QString& app) {
        if (!names.contains(app))
            names.append(app);
    };
    for (const DashboardData::LiveApp& app : live)
        name(app.app);
    for (const DailyReport::AppSummary& app : batteryApps)
        name(app.app);

    std::vector<DaySummary> summaries;
    summaries.reserve(days.size());
    // The map runs oldest first; the list runs newest first.
    for (auto day = days.rbegin(); day != days.rend(); ++day)
        summaries.push_back(day->second.summary);

    DashboardData data;
    data.current = std::move(current);
    data.mode = dashboardName(at.mode);
    data.appDetails = appDetails(names, today, cache);
    data.staleAfter = DashboardData::staleLimit;
    if (const std::optional<std::int64_t> tracked = m_history->firstMeasuredSessionStart())
        data.trackedSince = m_time.iso(*tracked);
    if (!m_lists->sessions.empty()) {
        const auto earliest = std::min_element(m_lists->sessions.begin(), m_lists->sessions.end(),
                                               [](const auto& a, const auto& b) { return a.start < b.start; });
        data.historySince = m_time.iso(earliest->start);
    }
    if (ongoing)
        data.session = sessionRow(*ongoing, now);
    data.today = {durationText(double(battery)), durationText(double(charging)), durationText(double(idle)),
                  durationText(double(charging + idle)), durationText(double(awake))};
    data.todaySeconds = {battery, charging, idle, awake};
    for (const SessionRecord& session : recent) {
        if (data.sessions.size() == recentSessionRows)
            break;
        if (isWorthARow(session))
            data.sessions.push_back(sessionRow(session, std::nullopt));
    }
    // Readings stored after now are shown too: the levels run to the end.
    for (const ReadingRecord& reading : m_history->readings(dayAgo, std::numeric_limits<std::int64_t>::max())) {
        data.levels.push_back({reading.ts, m_time.iso(reading.ts), reading.charge, dashboardName(reading.mode),
                               reading.darkWake, reading.systemMilliwatts, reading.thermal,
                               reading.batteryTemperature});
    }
    data.healthHistory = healthHistory(healthRowsListed);
    data.liveApps = std::move(live);
    if (sweptAt)
        data.liveAppsAt = m_time.iso(*sweptAt);
    data.batteryApps = std::move(batteryApps);
    if (drain) {
        data.drainRate = drain->rate;
        data.hoursLeft = drain->hours;
    }
    if (at.systemMilliwatts.value_or(0) != 0)
        data.powerWatts = roundedHalfEven(double(*at.systemMilliwatts) / 1000.0, 1);
    // The newest away period spent unplugged; the list runs oldest first.
    const auto unplugged = std::find_if(away.rbegin(), away.rend(), [](const AwayPeriod& p) { return p.unplugged; });
    if (unplugged != away.rend())
        data.lastSleep = *unplugged;
    data.away24h = std::move(away);
    data.wakes24h = wakeMarks(dayAgo, now + 1);
    data.sleep = sleepOverview(now);
    data.night = lastNight(now);
    data.wear = std::move(wear);
    data.healthChanges = std::move(changes);
    data.lifetime = lifetimePace(now, at.cycles, at.setupDate);
    data.periodReports = periodReports(summaries);
    data.dailyReports = std::move(summaries);
    data.activity24h = std::move(activity.points);
    data.appBuckets24h = std::move(activity.buckets);
    data.dayCompare = compared;
    return {std::move(data), std::move(days)};
}

} // namespace quillmere
