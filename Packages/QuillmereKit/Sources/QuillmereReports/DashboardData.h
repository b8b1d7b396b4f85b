#pragma once

#include "QuillmereReports/AppDetail.h"
#include "QuillmereReports/AwayPeriod.h"
#include "QuillmereReports/DailyReport.h"
#include "QuillmereReports/DashboardSession.h"
#include "QuillmereReports/DayCompare.h"
#include "QuillmereReports/DaySummary.h"
#include "QuillmereReports/HealthChange.h"
#include "QuillmereReports/HealthRow.h"
#include "QuillmereReports/LifetimePace.h"
#include "QuillmereReports/NightReport.h"
#include "QuillmereReports/NowActivity.h"
#include "QuillmereReports/PeriodReports.h"
#include "QuillmereReports/SleepOverview.h"
#include "QuillmereReports/WakeMark.h"
#include "QuillmereReports/WearInsights.h"

#include <QString>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

namespace quillmere {

// The one document the dashboard page takes its figures from. It carries the
// caller's current reading already coded by the reading's own rules, so any
// reading that codes itself to JSON can ride along. Only ever encoded.
struct DashboardData {
    // Today's time per power state as duration texts.
    struct Today {
        QString battery;
        QString charging;
        QString pluggedIdle; // fully charged plus not charging
        QString plugged;     // charging plus idle
        QString awake;       // all four power states
        friend bool operator==(const Today&, const Today&) = default;
    };

    // The same totals in whole seconds.
    struct TodaySeconds {
        std::int64_t battery = 0;
        std::int64_t charging = 0;
        std::int64_t idle = 0; // fully charged plus not charging
        std::int64_t awake = 0;
        friend bool operator==(const TodaySeconds&, const TodaySeconds&) = default;
    };

    // One app of the latest app sweep.
    struct LiveApp {
        QString app;
        double cpu = 0;
        std::optional<double> power;
        std::optional<double> gpu;
        friend bool operator==(const LiveApp&, const LiveApp&) = default;
    };

    using Session = DashboardSession;

    // How long after its reading the page should count the document as stale.
    static constexpr std::int64_t staleLimit = 150;

    nlohmann::json current;
    QString mode;
    std::map<QString, AppDetail> appDetails;
    std::int64_t staleAfter = staleLimit;
    std::optional<QString> trackedSince;
    std::optional<QString> historySince;
    std::optional<Session> session;
    Today today;
    TodaySeconds todaySeconds;
    std::vector<Session> sessions; // at most six, newest first
    std::vector<DailyReport::Level> levels;
    std::vector<HealthRow> healthHistory;
    std::vector<LiveApp> liveApps;
    std::optional<QString> liveAppsAt;
    std::vector<DailyReport::AppSummary> batteryApps;
    std::optional<double> drainRate; // percent per hour
    std::optional<double> hoursLeft;
    std::optional<double> powerWatts;
    std::optional<AwayPeriod> lastSleep;
    std::vector<AwayPeriod> away24h;
    std::vector<WakeMark> wakes24h;
    SleepOverview sleep;
    std::optional<NightReport> night;
    WearInsights wear;
    std::vector<HealthChange> healthChanges;
    std::optional<LifetimePace> lifetime;
    std::vector<DaySummary> dailyReports; // newest day first
    PeriodReports periodReports;
    std::vector<ActivityPoint> activity24h;
    std::vector<ActivityBucket> appBuckets24h;
    std::optional<DayCompare> dayCompare;

    friend bool operator==(const DashboardData&, const DashboardData&) = default;
};

void to_json(nlohmann::json& json, const DashboardData::Today& today);
void to_json(nlohmann::json& json, const DashboardData::TodaySeconds& seconds);
void to_json(nlohmann::json& json, const DashboardData::LiveApp& app);
void to_json(nlohmann::json& json, const DashboardData& data);

} // namespace quillmere
