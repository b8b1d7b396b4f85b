#pragma once

#include "QuillmereReports/AppDetail.h"
#include "QuillmereReports/AwayPeriod.h"
#include "QuillmereReports/BackgroundUsage.h"
#include "QuillmereReports/DailyReport.h"
#include "QuillmereReports/DashboardCache.h"
#include "QuillmereReports/DarkStretch.h"
#include "QuillmereReports/DashboardData.h"
#include "QuillmereReports/DashboardMoment.h"
#include "QuillmereReports/DashboardSession.h"
#include "QuillmereReports/DayCompare.h"
#include "QuillmereReports/DrainEstimate.h"
#include "QuillmereReports/HealthChange.h"
#include "QuillmereReports/HealthRow.h"
#include "QuillmereReports/HotApps.h"
#include "QuillmereReports/LifetimePace.h"
#include "QuillmereReports/LocalTime.h"
#include "QuillmereReports/NightCause.h"
#include "QuillmereReports/NightReport.h"
#include "QuillmereReports/NowActivity.h"
#include "QuillmereReports/PeriodReports.h"
#include "QuillmereReports/ReportEncoder.h"
#include "QuillmereReports/ReportHistory.h"
#include "QuillmereReports/SleepOverview.h"
#include "QuillmereReports/WearInsights.h"
#include "QuillmereReports/WearTally.h"
#include "QuillmereCore/CurrentReading.h"
#include "QuillmereCore/Language.h"
#include "QuillmereCore/NightSummary.h"
#include "QuillmereCore/WidgetSnapshot.h"

#include <QString>
#include <QStringList>
#include <QTimeZone>

#include <cstdint>
#include <exception>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <utility>
#include <vector>

namespace quillmere {

class BatteryStore;
class SnapshotHistory;

// Every report, built for one request: the history that almost every report
// needs is loaded once, at construction, and the reports read those lists and
// ask the history for the rest. Nothing in it changes afterwards and no report
// writes to the history. Its errors pass through unchanged.
class Reports {
public:
    // Loads every session, power event and health check; throws the history's
    // error, and then no value exists. With mergeBlips, the awake sessions that
    // the recorder split around short interruptions are joined again. Copies
    // share the history.
    Reports(std::shared_ptr<ReportHistory> history, QTimeZone timeZone, bool mergeBlips);
    // The reports of the history store; the callers pass the system's time
    // zone and merge blips.
    Reports(std::shared_ptr<BatteryStore> store, QTimeZone timeZone, bool mergeBlips);

    // Thrown by reports over recent history when asked about an older window.
    struct OutOfReach : std::exception {
        const char* what() const noexcept override { return "window before the recent history"; }
    };
    // The reports of the recent history only, for the reports that look back a
    // few weeks at most: the sessions from the first awake session starting at
    // or after from that no earlier awake session comes within two minutes of
    // (joining blips never crosses such a gap, so the lists read as over the
    // whole history), the power events from its start (with any earlier ones
    // the history shares rather than copies: no window they answer reaches
    // them), no health checks. Away periods and dark stretches of a window
    // starting at or before that session's latest reading throw OutOfReach.
    // None when no session qualifies.
    static std::optional<Reports> recent(std::shared_ptr<ReportHistory> history, QTimeZone timeZone, bool mergeBlips,
                                         std::int64_t from);

    const LocalTime& time() const { return m_time; }
    const std::vector<SessionRecord>& sessions() const { return m_lists->sessions; }
    // The sessions whose dark-wake flag is false, of any mode, ordered by start.
    const std::vector<SessionRecord>& awakeSessions() const { return m_lists->awakeSessions; }
    const std::vector<PowerEventRecord>& powerEvents() const { return *m_lists->powerEvents; }
    const std::vector<HealthCheck>& healthChecks() const { return m_lists->healthChecks; }
    // How the history stood when the lists were loaded; none when it cannot tell.
    const std::optional<HistoryMarks>& marks() const { return m_marks; }
    // A copy whose reports read what the loaded lists do not hold from
    // history instead, which must hold the same history (another connection
    // seeing the store as this one did). A copy is for one thread: it shares
    // with this one only the loaded lists, which never change.
    Reports readingFrom(std::shared_ptr<ReportHistory> history) const;

    // Sessions of one mode less than a minute apart become one; a session of
    // under a minute between two of one mode less than two minutes apart is
    // dropped and its neighbours joined. Ordered by start, then id.
    static std::vector<SessionRecord> mergingBlips(std::vector<SessionRecord> sessions);

    // The one encoder of every report record.
    static ReportEncoder dashboardEncoder() { return {}; }

    // --- Away periods

    // The gaps between awake sessions that overlap [from, to), oldest first,
    // each whole: a gap that straddles either edge, or holds the whole window,
    // is returned with both its ends.
    std::vector<AwayPeriod> awayPeriods(std::int64_t from, std::int64_t to) const;
    // Dark wakes strictly between after and before, by cause ("other" for none
    // given); without logged dark wakes, the dark-wake sessions that started then.
    WakeCount backgroundWakes(std::int64_t after, std::int64_t before) const;
    // The most frequent cause; of equal ones the first in text order.
    static std::optional<QString> topCause(const std::map<QString, std::int64_t>& causes);

    // --- Dashboard document

    // The document and every recorded day, by day text: the full report of
    // each day this build made, the kept form of each past day the cache kept.
    struct Dashboard {
        DashboardData data;
        DashboardCache::DayReports days;
    };
    // The dashboard's document at the moment's now (never the wall clock),
    // carrying the current reading as it coded itself. With a cache, the
    // reports of past days, the health changes and the hot samples of the
    // wear summary come from it while nothing they were built from changed;
    // the result is the same either way.
    Dashboard dashboard(const DashboardMoment& at, nlohmann::json current) const;
    Dashboard dashboard(const DashboardMoment& at, nlohmann::json current, DashboardCache& cache) const;

    // --- Night causes

    // Wake sources the user can act on, and what to do about each.
    static const std::map<QString, QString>& actionableWakes();
    // System processes whose wake requests never count as a cause (exact names).
    static const std::set<QString>& macOSWakeRequesters();

    // The likely cause of the period's dark wakes: one actionable wake source
    // behind most of them (and, given a usual rate, clearly more than usual),
    // else one process that asked for three wakes or more, else unclear.
    NightCause cause(const AwayPeriod& period, std::optional<double> usualWakesPerHour) const;
    // Half an hour or more with the display off while an on-battery session
    // kept the Mac awake, in [from, to), in time order.
    std::vector<DarkStretch> darkStretches(std::int64_t from, std::int64_t to) const;
    // Who held sleep blockers for a minute or more of [from, to), longest first.
    std::vector<DarkStretch::Holder> holders(std::int64_t from, std::int64_t to) const;
    // The length of the union of the ranges [start, end).
    static std::int64_t unionLength(std::vector<std::pair<std::int64_t, std::int64_t>> ranges);

    // --- Night report

    // The last sleep of three hours or more that ended in the 36 hours up to
    // now, judged against up to 14 long sleeps of the 21 days before it; none
    // when there is no such sleep.
    std::optional<NightReport> lastNight(std::int64_t now) const;
    // The middle value, the mean of the middle two for an even count; 0 for none.
    static double median(std::vector<double> values);
    // Whether [from, to] holds an hour of the six hours after some local midnight.
    static bool coversNight(std::int64_t from, std::int64_t to, const LocalTime& time);

    // --- Drain estimate

    // The drain of an awake on-battery session, measured between its first
    // and last awake on-battery readings: from the remaining capacity over
    // six minutes or more when the battery reports it, else from the charge
    // over a quarter of an hour or more, with the level taken from charge.
    // None for any other session, too short a span, or a charge that held or
    // rose.
    std::optional<DrainEstimate> drainEstimate(const SessionRecord& session, std::int64_t charge) const;

    // The session as the dashboard lists it. Its length runs to durationUntil
    // when given, else to its end, else to its latest reading.
    DashboardSession sessionRow(const SessionRecord& session, std::optional<std::int64_t> durationUntil) const;

    // --- App summary, average power and wake marks, over [from, to)

    // The apps that drew most on battery, at most limit of them: by their
    // summed energy figure where a sample has one, else its CPU, highest
    // first, equal ones by name.
    std::vector<DailyReport::AppSummary> appSummary(std::int64_t from, std::int64_t to, std::size_t limit) const;
    // How many apps a day's report lists.
    static constexpr std::size_t dayAppsListed = 8;
    // The mean system power in watts of the awake readings in mode, one
    // decimal; none without such readings or when the mean is exactly 0.
    std::optional<double> averageWatts(std::int64_t from, std::int64_t to, PowerMode mode) const;
    // The same over readings already read: those of the window, all of them.
    static std::optional<double> averageWatts(std::span<const ReadingRecord> readings, PowerMode mode);
    // The logged dark wakes, oldest first.
    std::vector<WakeMark> wakeMarks(std::int64_t from, std::int64_t to) const;

    // --- Daily report

    // One local day ("yyyy-MM-dd"): its readings, its awake stretches clipped
    // to it, the away periods that touch it (each counted with its share that
    // falls in the day), its dark wakes, its apps on battery and its figures.
    DailyReport dailyReport(const QString& day) const;
    // The report of each of days (given in any order, each once), as
    // dailyReport() gives it, handed to take oldest first: the app activity of
    // each run of neighbouring days is read in one pass.
    void eachDailyReport(const std::vector<QString>& days, const std::function<void(DailyReport)>& take) const;
    // The newest health check whose local day is on or before day.
    std::optional<HealthCheck> healthOn(const QString& day) const;

    // --- Period reports

    // The local days from the first reading's on that hold any reading, and
    // today whatever it holds, newest first.
    std::vector<QString> recordedDays(const QString& today) const;
    // The recorded days before today from the first reading at or after
    // from on, oldest first.
    std::vector<QString> recordedDaysFrom(std::int64_t from, const QString& today) const;
    // The daily summaries, given in any order, added up by ISO week and by month.
    static PeriodReports periodReports(const std::vector<DaySummary>& summaries);

    // --- Day comparison

    // Today from its local midnight up to now against as many seconds after
    // yesterday's midnight (never past its end); none without any reading yesterday.
    std::optional<DayCompare> dayCompare(std::int64_t now) const;
    // The same, today's side naming the first of todaysApps, which must be
    // appSummary() of today up to now, listing dayAppsListed apps.
    std::optional<DayCompare> dayCompare(std::int64_t now,
                                         const std::vector<DailyReport::AppSummary>* todaysApps) const;
    // Time on battery while awake in [from, to), what it cost and who drew
    // most: the first of apps when given (appSummary() of the same window).
    DayCompare::Side compareSide(std::int64_t from, std::int64_t to,
                                 const std::vector<DailyReport::AppSummary>* apps = nullptr) const;

    // --- Now activity

    // A point per app sweep in [from, to) and the ten heaviest apps of each
    // 10-minute slot that holds samples of the window.
    NowActivity nowActivity(std::int64_t from, std::int64_t to) const;

    // --- Widget snapshot

    // The session going on now: the latest awake session, else (only dark
    // wakes stored) the one with the highest id; none without sessions.
    std::optional<SessionRecord> currentSession() const;
    // The apps of the latest app sweep that drew most, at most limit of them,
    // by energy figure where the sample has one, else by CPU, highest first.
    std::vector<WidgetSnapshot::TopApp> liveApps(std::size_t limit) const;
    // The most apps a widget snapshot lists.
    static constexpr std::size_t mostTopApps = 5;
    // The same from a history, without reading anything else of it.
    static std::vector<WidgetSnapshot::TopApp> liveApps(ReportHistory& history, std::size_t limit);
    // Everything the agent publishes with a reading.
    WidgetSnapshot widgetSnapshot(const CurrentReading& current, Language language) const;
    // The same snapshot as the reports of the whole history give, built as the
    // agent builds it every step: from the recent history whenever the
    // snapshot's windows lie in it, which spares loading years of sessions and
    // events each minute.
    static WidgetSnapshot widgetSnapshot(std::shared_ptr<ReportHistory> history, const QTimeZone& timeZone,
                                         const CurrentReading& current, Language language);
    static WidgetSnapshot widgetSnapshot(std::shared_ptr<BatteryStore> store, const QTimeZone& timeZone,
                                         const CurrentReading& current, Language language);
    // The same from a history kept across the agent's steps, brought up to
    // the store first: a step reads only what the store gained since the last.
    static WidgetSnapshot widgetSnapshot(const std::shared_ptr<SnapshotHistory>& history, const QTimeZone& timeZone,
                                         const CurrentReading& current, Language language);
    // The night report condensed to what the snapshot carries, with its
    // costliest display-off stretch.
    static NightSummary summary(const NightReport& night);

    // --- Wear and hot apps

    // What the battery went through in the readings from `from` through
    // `through`, both included.
    WearTally wear(std::int64_t from, std::int64_t through) const;
    // The sweeps from `from` through `through` (both included) whose chip ran
    // at 70 °C or more, and at most limit apps busy in them (CPU 20 or more, or
    // GPU 10 or more): most minutes first, then most CPU, then by name.
    HotApps hotApps(std::int64_t from, std::int64_t through, std::size_t limit) const;
    // How many hot apps the wear summary and each health change name.
    static constexpr std::size_t hotAppLimit = 3;
    // The wear of the 30 days up to now, or since the first reading when the
    // history is shorter; zeros for an empty history.
    WearInsights wearInsights(std::int64_t now) const;

    // --- Health history

    // The newest limit health checks, oldest first.
    std::vector<HealthRow> healthHistory(std::size_t limit) const;
    // Every drop of health between neighbouring checks, newest first, with
    // what the battery went through at the level it lost. Without a design
    // cycle count the battery is taken to be designed for 1000.
    std::vector<HealthChange> healthChanges(std::optional<std::int64_t> designCycles) const;
    // Cycles per week since the Mac was set up; none without a setup date
    // before now or without a cycle count.
    std::optional<LifetimePace> lifetimePace(std::int64_t now, std::optional<std::int64_t> cycles,
                                             std::optional<std::int64_t> setupDate) const;

    // --- Sleep overview

    SleepOverview sleepOverview(std::int64_t now) const;

    // --- Apps

    // Each named app's last seven local days up to today ("yyyy-MM-dd"),
    // oldest first; a name given twice is reported once.
    std::map<QString, AppDetail> appDetails(const QStringList& apps, const QString& today) const;
    // The same, the past days' samples folded once and kept in the cache.
    std::map<QString, AppDetail> appDetails(const QStringList& apps, const QString& today,
                                            DashboardCache* cache) const;
    // Every app's sweeps and samples of one local day.
    AppDayUsage appDayUsage(const QString& day) const;

    // The days backgroundUsage() looks back.
    static constexpr int backgroundDays = 7;
    // One row per name, in the order given, for the seven days up to now.
    std::vector<BackgroundUsage> backgroundUsage(const QStringList& apps, std::int64_t now) const;

private:
    // The lists loaded from the history.
    struct Lists {
        std::vector<SessionRecord> sessions;
        std::vector<SessionRecord> awakeSessions;
        // Shared with the history where it keeps them.
        std::shared_ptr<const std::vector<PowerEventRecord>> powerEvents =
            std::make_shared<const std::vector<PowerEventRecord>>();
        std::vector<HealthCheck> healthChecks;
    };

    // Loads nothing: the lists are filled by the caller.
    Reports(std::shared_ptr<ReportHistory> history, QTimeZone timeZone);
    // Fills the awake sessions from the sessions.
    static void keepAwakeSessions(Lists& lists, bool mergeBlips);
    // Throws OutOfReach for a window the loaded lists do not cover whole.
    void checkReach(std::int64_t from) const;

    // When a session ended: its end, or its latest reading while it is open.
    static std::int64_t sessionEnd(const SessionRecord& session) { return session.end.value_or(session.last); }

    Dashboard dashboard(const DashboardMoment& at, nlohmann::json current, DashboardCache* cache) const;
    // With a cache, the hot samples of the window come from it.
    WearInsights wearInsights(std::int64_t now, DashboardCache* cache) const;
    // The busiest apps of the activity, at most limit of them, as hotApps() ranks them.
    static HotApps ranked(HotActivity activity, std::size_t limit);

    // The recorded days before today from the reading at next on, oldest first.
    std::vector<QString> pastRecordedDays(std::optional<std::int64_t> next, const QString& today) const;

    // The report of the day within bounds, from its readings (those of
    // readingLevels()) and its apps on battery.
    DailyReport dailyReport(const QString& day, LocalTime::Bounds bounds, std::span<const ReadingRecord> readings,
                            std::vector<DailyReport::AppSummary> apps) const;

    // Whether away periods carry their texts (local times, duration, modes)
    // or, for a report that reads only their figures, leave them empty.
    enum class PeriodTexts { written, leftOut };
    // The away periods of [from, to) as awayPeriods() gives them, leaving out
    // every gap shorter than shortest seconds before any of it is worked out.
    std::vector<AwayPeriod> awayPeriods(std::int64_t from, std::int64_t to, std::int64_t shortest,
                                        PeriodTexts texts) const;
    std::optional<AwayPeriod> period(const SessionRecord& earlier, const SessionRecord& later,
                                     std::int64_t windowStart, std::int64_t windowEnd, PeriodTexts texts) const;

    std::shared_ptr<ReportHistory> m_history;
    LocalTime m_time;
    std::optional<HistoryMarks> m_marks;
    // Never changed once loaded: every copy of the reports shares them.
    std::shared_ptr<const Lists> m_lists;
    // Windows must start after this for the loaded lists to answer as the whole history.
    std::int64_t m_reach = std::numeric_limits<std::int64_t>::min();
};

} // namespace quillmere
