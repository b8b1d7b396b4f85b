#pragma once

#include "QuillmereReports/AppDetail.h"
#include "QuillmereReports/DailyReport.h"
#include "QuillmereReports/HealthChange.h"
#include "QuillmereReports/ReportHistory.h"
#include "QuillmereStorage/HotActivity.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quillmere {

class Reports;

// The reports of past days, kept from one dashboard build to the next. A
// past day's report is a function of the history around it; the cache keeps
// what the last build read and, when the history's marks moved, works out the
// earliest time from which the history may now read differently, and builds
// again every day whose report reaches that time. The result is always what
// building every day afresh gives. Today's report is always built afresh.
// The health changes, which look only at the past up to the latest health
// check, are kept the same way, and so are the hot samples of the wear
// summary's window up to the latest sweep.
//
// Of a past day it keeps only what a later build takes from it, its summary
// and its report in the form the caller hands out, never the whole report:
// a year of reports is several times the size of their text.
class DashboardCache {
public:
    // One recorded day of a build.
    struct DayReport {
        DaySummary summary;
        // The whole report, when this build made it and keeps no other
        // form of it: always today's.
        std::shared_ptr<const DailyReport> report;
        // A past day's report in the kept form, made once when the day was
        // built and kept from then on; null for today and without a cache.
        QByteArray kept;
    };
    using DayReports = std::map<QString, DayReport>;
    // What the cache keeps of a past day's report: by default its text as
    // the dashboard encoder writes it.
    // It is called on several threads at once when the cache has workers.
    using KeptForm = std::function<QByteArray(const DailyReport&)>;

    // Threads that build days besides the caller's, each reading the history
    // through a connection of its own.
    class Workers {
    public:
        virtual ~Workers() = default;
        // How many threads may work at once, the caller's included.
        virtual std::size_t threads() const = 0;
        // Runs work on the caller's thread with reports, and at once on each
        // other thread with a copy of reports reading from that thread's own
        // connection; a thread whose connection does not see the history as
        // reports saw it takes no part. Returns once every part has ended,
        // then throws the first error any of them threw.
        virtual void run(const Reports& reports, const std::function<void(const Reports&)>& work) = 0;
    };

    // With workers, the days a call builds are shared out among their threads.
    explicit DashboardCache(KeptForm keptForm = encodedJson, std::shared_ptr<Workers> workers = nullptr);

    // The report of each of days, by day text. The caller's thread runs
    // alongside first, while the workers' other threads start on the days,
    // then joins them; without workers, alongside runs before the days.
    DayReports dailyReports(const Reports& reports, const std::vector<QString>& days, const QString& today,
                            const std::function<void()>& alongside = {});

    // The health changes for the design cycle count; firstMeasured is the
    // history's first measured reading now, which the changes name.
    std::vector<HealthChange> healthChanges(const Reports& reports, std::optional<std::int64_t> designCycles,
                                            std::optional<std::int64_t> firstMeasured);

    // Reads the hot samples of [from, to).
    using HotRead = std::function<HotSamples(std::int64_t from, std::int64_t to)>;
    // The hot activity of [from, to), a window that moves with now: the
    // samples kept from the last call are read again only where the history
    // may have changed, and only the new end of the window is read.
    HotActivity hotActivity(const Reports& reports, std::int64_t from, std::int64_t to, const HotRead& read);

    // The apps' sweeps and samples of each of the past days, in the order
    // given: a day kept from the last call is folded again only when its
    // app activity or readings may have changed. Days not asked for are forgotten.
    std::vector<AppDayUsage> appDays(const Reports& reports, const std::vector<QString>& days);

    // The recorded days up to today as Reports::recordedDays() lists them:
    // the past days kept from the last call are walked again only from the
    // day where the readings may have changed, or from the last call's today.
    std::vector<QString> recordedDays(const Reports& reports, const QString& today);

    // The report as the dashboard encoder writes it. Throws ReportEncodingError.
    static QByteArray encodedJson(const DailyReport& report);

    // How many reports the last call built rather than took from the cache.
    std::size_t lastBuilt() const { return m_lastBuilt; }

private:
    struct PastReport {
        DaySummary summary;
        QByteArray kept;
        // The latest time at which a change of the history can still change
        // the report: its day's end, or later while its last gap stays open.
        std::int64_t reach = 0;
    };

    // What the kept reports were built from.
    struct Inputs {
        QByteArray timeZone;
        HistoryMarks marks;
        std::vector<SessionRecord> awakeSessions;
        std::vector<std::int64_t> darkWakeStarts;
        std::vector<PowerEventRecord> powerEvents;
        std::vector<HealthCheck> healthChecks;
    };

    // The health changes and what they were built with besides the history.
    struct KeptChanges {
        std::optional<std::int64_t> designCycles;
        std::optional<std::int64_t> firstMeasured;
        std::vector<HealthChange> changes;
    };

    // A day as a build made it.
    struct BuiltDay {
        DayReport report;
        std::int64_t reach = 0;
    };
    // The day made of a report, with its kept form when it is a past day.
    BuiltDay built(const Reports& reports, DailyReport made, const QString& today) const;
    // The reports of days, oldest first, in runs of neighbouring days shared
    // out among the workers' threads.
    std::vector<BuiltDay> builtOnWorkers(const Reports& reports, const std::vector<QString>& days,
                                         const QString& today, const std::function<void()>& alongside) const;

    // Takes in the history's marks as the reports saw them, dropping
    // whatever a change since the last call can reach.
    void update(const Reports& reports);
    void forgetAll();
    // The same lists as the reports hold them, looked at in place: a build
    // copies only what changed since the last.
    struct Seen {
        QByteArray timeZone;
        const HistoryMarks& marks;
        const std::vector<SessionRecord>& awakeSessions;
        std::vector<std::int64_t> darkWakeStarts;
        const std::vector<PowerEventRecord>& powerEvents;
        const std::vector<HealthCheck>& healthChecks;
    };
    static Seen seenIn(const Reports& reports, const HistoryMarks& marks);
    // Makes the kept inputs what was seen, copying only the ends of the lists that differ.
    static void keep(Inputs& kept, Seen seen);
    // Drops every kept report that what changed between before and now can reach.
    void dropChanged(const Inputs& before, const Seen& now);

    KeptForm m_keptForm;
    std::shared_ptr<Workers> m_workers;
    std::map<QString, PastReport> m_pastReports;
    std::optional<KeptChanges> m_changes;
    // The hot samples of all of [from, to).
    struct KeptHot {
        std::int64_t from = 0;
        std::int64_t to = 0;
        HotSamples samples;
    };
    std::optional<KeptHot> m_hot;
    // A past day's app activity, with the day's bounds it was read for.
    struct KeptAppDay {
        std::int64_t start = 0;
        std::int64_t end = 0;
        AppDayUsage usage;
    };
    std::map<QString, KeptAppDay> m_appDays;
    // The recorded days before today of the last call, oldest first, and
    // the earliest time from which the readings may have changed since.
    struct KeptDays {
        QString today;
        std::vector<QString> past;
        std::int64_t readingsChanged = 0;
    };
    std::optional<KeptDays> m_recordedDays;
    std::optional<Inputs> m_inputs;
    std::size_t m_lastBuilt = 0;
};

} // namespace quillmere
