/*
 * Tests for DashboardBuilderThreads, which runs one callback on the caller's thread with the
 * caller's Reports and on each pool thread with that thread's own Reports over its own connection.
 * The pool threads take part only when their view of the store matches the caller's snapshot,
 * judged by the history's marks. Otherwise, with one thread, or with no marks, the caller's part
 * runs alone. An error in any part is rethrown by run once every part has ended. The fixture keeps
 * a writer connection, standing in for the agent, and the reports' own connection, held in a read
 * transaction during each run.
 */
#include "DashboardBuilderThreads.h"
#include "DashboardWeeksHistory.h"

#include "QuillmereReports/Reports.h"
#include "QuillmereReports/StoredHistory.h"
#include "QuillmereStorage/BatteryStore.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>

using namespace quillmere;

namespace {
namespace QUILLMERE_UNIT_ID {

const QTimeZone berlin("Europe/Berlin");
constexpr std::size_t threadCount = 4;

// A store of weeks of history, the builder's own connection to it and one
// that writes as the agent would, meanwhile.
class DashboardBuilderThreadsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The history is written before own opens, so both connections start from the same file.
        writer = BatteryStore::open(database());
        test::writeWeeksHistory(*writer, berlin);
        own = BatteryStore::open(database());
    }

    QString database() const { return m_folder.filePath(QStringLiteral("Quillmere.sqlite")); }

    // A reading that changes the day's report.
    void writeInto(const QString& day)
    {
        // The reading goes two hours after the day's start, at charge 12, enough to change that
        // day's report.
        writer->saveReading(test::reading(Reports(writer, berlin, true).time().bounds(day).start + 7200, 12));
    }

    QTemporaryDir m_folder;
    std::shared_ptr<BatteryStore> writer;
    std::shared_ptr<BatteryStore> own;
};

const QString quietDay = test::weeksFirstDay.addDays(test::weeksQuietDay).toString(Qt::ISODate);
const QString clockChangeDay = QStringLiteral("2024-10-27");

TEST_F(DashboardBuilderThreadsTest, EveryThreadTakesPartOnlyWhileItSeesTheStoreAsTheReportsDid)
{
    struct Case {
        const char* name;
        bool writtenBeforeTheRun;
        std::size_t parts;
    };
    const Case cases[] = {
        {"store unchanged", false, threadCount},
        {"written after the reports were made: the caller's thread alone", true, 1},
    };
    DashboardBuilderThreads threads(database(), threadCount);
    ASSERT_EQ(threads.threads(), threadCount);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The snapshot fixes what the caller's reports see until end() is called after the run.
        HistoryReadTransaction snapshot(own->database());
        const Reports reports(own, berlin, true);
        if (c.writtenBeforeTheRun)
            writeInto(quietDay);
        const DailyReport expected = reports.dailyReport(quietDay);

        std::mutex lock;
        std::set<const Reports*> parts;
        std::atomic<int> same = 0;
        // Parts are counted by the address of each Reports, so the caller's and each pool thread's
        // are told apart. The mutex guards the set, since parts run at once.
        threads.run(reports, [&](const Reports& mine) {
            if (mine.dailyReport(quietDay) == expected)
                ++same;
            const std::lock_guard hold(lock);
            parts.insert(&mine);
        });
        snapshot.end();
        EXPECT_EQ(parts.size(), c.parts);
        // Every part that ran gave the snapshot's report, including the caller's after the write.
        EXPECT_EQ(same, int(c.parts));
        EXPECT_TRUE(parts.count(&reports)) << "the caller's thread works with the reports themselves";
    }
}

TEST_F(DashboardBuilderThreadsTest, EachThreadReadsTheSnapshotItBeganWithWhileTheAgentWrites)
{
    DashboardBuilderThreads threads(database(), threadCount);
    HistoryReadTransaction snapshot(own->database());
    const Reports reports(own, berlin, true);
    const DailyReport expected = reports.dailyReport(clockChangeDay);

    // The caller's part writes into the day before any other part reads it.
    std::latch written(1);
    std::atomic<int> parts = 0;
    std::atomic<int> same = 0;
    threads.run(reports, [&](const Reports& mine) {
        if (&mine == &reports) {
            // Let the others go even when the write fails, so the test fails rather than hangs.
            const std::unique_ptr<std::latch, void (*)(std::latch*)> release(&written,
                                                                            [](std::latch* l) { l->count_down(); });
            writeInto(clockChangeDay);
        } else {
            written.wait();
        }
        ++parts;
        if (mine.dailyReport(clockChangeDay) == expected)
            ++same;
    });
    snapshot.end();
    EXPECT_EQ(parts, int(threadCount));
    // Each pool thread still gave the old report, so it read the snapshot it began with.
    EXPECT_EQ(same, int(threadCount));
    // The write did change the day, for a reader that looks afresh.
    EXPECT_NE(Reports(own, berlin, true).dailyReport(clockChangeDay), expected);
}

TEST_F(DashboardBuilderThreadsTest, APoolThreadsErrorEndsTheRunOnceEveryPartHasEndedAndItsConnectionOpensAgain)
{
    DashboardBuilderThreads threads(database(), threadCount);
    const Reports reports(own, berlin, true);
    std::atomic<bool> callerDone = false;
    std::atomic<int> poolParts = 0;
    try {
        threads.run(reports, [&](const Reports& mine) {
            if (&mine == &reports) {
                // Still running when a pool thread has failed.
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                callerDone = true;
                return;
            }
            // Only the first pool part to get here throws; the others finish normally.
            if (++poolParts == 1)
                throw std::runtime_error("a day could not be read");
        });
        ADD_FAILURE() << "the run did not fail";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "a day could not be read");
    }
    EXPECT_TRUE(callerDone);
    // Every pool part ran, so the error did not stop the parts already started.
    EXPECT_EQ(poolParts, int(threadCount - 1));

    // The failed part's connection is opened again, and every part takes part.
    std::atomic<int> parts = 0;
    // A second run on the same object uses all threads, so the failed thread's connection was
    // opened again.
    threads.run(reports, [&](const Reports&) { ++parts; });
    EXPECT_EQ(parts, int(threadCount));
}

// The store, without the marks that tell its state.
class UnmarkedHistory : public StoredHistory {
public:
    using StoredHistory::StoredHistory;
    // With no marks, the threads cannot compare their view with the caller's.
    std::optional<HistoryMarks> marks() override { return std::nullopt; }
};

TEST_F(DashboardBuilderThreadsTest, OneThreadOrAHistoryWithoutMarksRunsOnTheCallersThreadAlone)
{
    struct Case {
        const char* name;
        std::size_t threads;
        std::shared_ptr<ReportHistory> history;
    };
    const Case cases[] = {
        {"one thread", 1, std::make_shared<StoredHistory>(own)},
        {"no marks to compare", threadCount, std::make_shared<UnmarkedHistory>(own)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Reports reports(c.history, berlin, true);
        DashboardBuilderThreads threads(database(), c.threads);
        EXPECT_EQ(threads.threads(), c.threads);
        std::atomic<int> parts = 0;
        const std::thread::id caller = std::this_thread::get_id();
        threads.run(reports, [&](const Reports& mine) {
            // The caller's own Reports on the caller's thread, exactly once.
            EXPECT_EQ(&mine, &reports);
            EXPECT_EQ(std::this_thread::get_id(), caller);
            ++parts;
        });
        EXPECT_EQ(parts, 1);
    }
    // The suggested thread count lies between 1 and 4.
    EXPECT_GE(DashboardBuilderThreads::idealCount(), 1U);
    EXPECT_LE(DashboardBuilderThreads::idealCount(), 4U);
}

} // namespace QUILLMERE_UNIT_ID
} // namespace
