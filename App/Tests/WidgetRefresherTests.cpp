/*
 * Runs WidgetRefresher against fakes for display sleep, the widget center, power notifications,
 * the live charge and a clock the test moves. Refresher wires these into the refresher's
 * Surroundings: the time source reads FakeTime::now and scheduled work goes into FakeTime's queue,
 * so advance runs it in deadline order with no real waiting. The reload callback calls
 * FakeWidgets::reloadTimelines, whose list counts reloads, while placement questions are held
 * until a test answers them. The tests cover the delay before a reload, merging of requests,
 * display sleep, placement lookups, answer checks against the timeline stamp file, back-off after
 * unanswered reloads and charge-driven requests.
 */
#include "LoopbackNotificationCenter.h"
#include "WidgetRefresher.h"

#include "Platform/Notify/PowerNotificationNames.h"
#include "Platform/ScreenSaver/ScreenSaver.h"
#include "TestSupport/LogCapture.h"
#include "TestSupport/TestSupport.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>

using namespace quillmere;

namespace {
namespace QUILLMERE_UNIT_ID {

namespace {

class FakeDisplay final : public DisplaySleep {
public:
    bool isAsleep() override { return asleep; }
    bool asleep = false;
};

// The desktop's widgets: counts reloads and keeps each placement question
// until the test answers it.
class FakeWidgets final : public WidgetCenter {
public:
    void reloadTimelines(const QString& kind) override { reloads.append(kind); }
    void getCurrentConfigurations(std::function<void(Configurations)> answer) override
    {
        // Stored rather than answered, so the test decides when the answer comes and what it
        // holds.
        questions.push_back(std::move(answer));
    }
    void answer(Configurations configurations)
    {
        // exchange empties the list before any callback runs, so a callback that asks again adds
        // to a fresh list rather than the one being walked.
        for (auto& question : std::exchange(questions, {}))
            question(configurations);
        // Lets any queued reaction to the answer run before the test checks.
        QCoreApplication::processEvents();
    }

    QStringList reloads;
    std::vector<std::function<void(Configurations)>> questions;
};

// A clock the test moves, and the work waiting on it.
class FakeTime {
public:
    // Deadlines are stored as absolute times, now plus the delay.
    void after(double seconds, std::function<void()> work) { waiting.push_back({now + seconds, std::move(work)}); }
    // Moves the clock on, running each piece of work when its time comes.
    void advance(double seconds)
    {
        const double end = now + seconds;
        while (true) {
            // The earliest deadline is picked afresh each round, so work scheduled by running work
            // also runs if it falls before the end.
            const auto next = std::min_element(waiting.begin(), waiting.end(),
                                               [](const auto& a, const auto& b) { return a.first < b.first; });
            // A deadline equal to end still runs: with now 0, work due at 2 and advance(2), 2 > 2
            // is false, so it runs.
            if (next == waiting.end() || next->first > end)
                break;
            // The clock is set to the work's own deadline first, so work that reads the time sees
            // the moment it was due.
            now = next->first;
            // Moved out and erased before it runs, since the work may schedule more and push into
            // waiting.
            auto work = std::move(next->second);
            waiting.erase(next);
            work();
        }
        // The clock ends at end even when no work was due.
        now = end;
    }
    // When the next waiting work runs, from now; none when nothing waits.
    std::optional<double> nextIn() const
    {
        if (waiting.empty())
            return std::nullopt;
        const auto next = std::min_element(waiting.begin(), waiting.end(),
                                           [](const auto& a, const auto& b) { return a.first < b.first; });
        // Relative to now; a deadline already reached gives zero.
        return next->first - now;
    }

    double now = 1797512700;
    std::vector<std::pair<double, std::function<void()>>> waiting;
};

struct Refresher {
    Refresher()
    {
        widgets = std::make_shared<FakeWidgets>();
        refresher = std::make_unique<WidgetRefresher>(
            SharedContainer(folder.path()), [this] { widgets->reloadTimelines(QStringLiteral("Quillmere")); },
            WidgetRefresher::Surroundings {[this] { return time.now; }, display, widgets, power,
                                           [this] { return charge; },
                                           [this](double seconds, std::function<void()> work) {
                                               time.after(seconds, std::move(work));
                                           }});
    }
    qsizetype reloads() const { return widgets->reloads.size(); }
    // The widget stamps a timeline at the given time.
    void stamp(const QByteArray& text) const
    {
        // The same widget/timeline path under the container that lastTimeline reads, as the
        // stamp-parsing cases show.
        test::writeFile(folder.filePath(QStringLiteral("widget/timeline")), text);
    }
    // Three reloads, each checked and none answered: the refresher stands back.
    void missThreeTimes()
    {
        // Each round sends a reload after minimumDelay and lets the answer check pass with no
        // stamp written, so each counts as unanswered.
        for (int reload = 0; reload < 3; ++reload) {
            refresher->request();
            time.advance(WidgetRefresher::minimumDelay);
            time.advance(WidgetRefresher::answerCheck);
        }
    }

    QTemporaryDir folder;
    FakeTime time;
    std::shared_ptr<FakeDisplay> display = std::make_shared<FakeDisplay>();
    std::shared_ptr<FakeWidgets> widgets;
    std::shared_ptr<test::LoopbackNotificationCenter> power = std::make_shared<test::LoopbackNotificationCenter>();
    // The reading start takes as the charge already shown.
    std::optional<LiveCharge::Reading> charge = LiveCharge::Reading {64, false};
    std::unique_ptr<WidgetRefresher> refresher;
};

} // namespace

TEST(WidgetRefresher, AReloadWaitsTwoSecondsAndFiveAfterTheLast)
{
    struct Case {
        const char* name;
        std::optional<double> sinceLastReload; // none: the first since start-up
        double delay;
    };
    // The delay is at least 2 s and ends at least 5 s after the last reload: 1 s after gives 4 (1
    // + 4 = 5), 3 s after gives 2 (3 + 2 = 5), 10 s after stays 2.
    const Case cases[] = {
        {"first after start-up", std::nullopt, 2},
        {"1 s after a reload", 1, 4},
        {"3 s after a reload", 3, 2},
        {"10 s after a reload", 10, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Refresher at;
        if (c.sinceLastReload) {
            at.refresher->request();
            // The first request goes out after 2 s.
            at.time.advance(2);
            ASSERT_EQ(at.reloads(), 1);
            at.time.advance(*c.sinceLastReload);
        }
        const qsizetype before = at.reloads();
        at.refresher->request();
        ASSERT_TRUE(at.refresher->pending());
        EXPECT_EQ(at.time.nextIn(), c.delay);
        // Just before the deadline nothing has gone out; at the deadline exactly one reload has.
        at.time.advance(c.delay - 0.001);
        EXPECT_EQ(at.reloads(), before);
        at.time.advance(0.001);
        EXPECT_EQ(at.reloads(), before + 1);
        EXPECT_FALSE(at.refresher->pending());
    }
}

TEST(WidgetRefresher, RequestsWhileOneIsPendingAreMerged)
{
    Refresher at;
    at.refresher->request();
    at.time.advance(100);
    ASSERT_EQ(at.reloads(), 1);
    // More than 5 s after the reload, so this request waits 2 s; the one 1 s later joins it
    // instead of starting its own wait.
    at.refresher->request();
    at.time.advance(1);
    at.refresher->request();
    at.time.advance(0.999);
    EXPECT_EQ(at.reloads(), 1);
    at.time.advance(0.001);
    EXPECT_EQ(at.reloads(), 2);
    // Thirty seconds later still two: the merged request left nothing behind.
    at.time.advance(30);
    EXPECT_EQ(at.reloads(), 2);
}

TEST(WidgetRefresher, NothingWhileTheDisplaySleepsNorLaterForIt)
{
    Refresher at;
    at.display->asleep = true;
    at.refresher->request();
    // A request while the display sleeps is dropped: nothing pending and no placement question
    // asked.
    EXPECT_FALSE(at.refresher->pending());
    EXPECT_TRUE(at.widgets->questions.empty());
    at.display->asleep = false;
    at.time.advance(600);
    // Waking the display later does not replay the dropped request.
    EXPECT_EQ(at.reloads(), 0);
}

TEST(WidgetRefresher, NoReloadsWithoutAPlacedWidgetUntilOneIsFound)
{
    Refresher at;
    at.refresher->request();
    ASSERT_EQ(at.widgets->questions.size(), 1u);
    // The answer comes after the first request was judged on the old belief.
    at.widgets->answer(QList<WidgetConfiguration> {{QStringLiteral("SomeoneElse"), QStringLiteral("small")}});
    // The pending reload still goes out, though the answer names no widget of ours.
    at.time.advance(2);
    EXPECT_EQ(at.reloads(), 1);
    EXPECT_FALSE(at.refresher->widgetPlaced());

    at.time.advance(100);
    at.refresher->request();
    at.time.advance(10);
    // With no widget of ours placed, a request 100 s later is dropped and asks nothing.
    EXPECT_EQ(at.reloads(), 1);
    EXPECT_TRUE(at.widgets->questions.empty()) << "asked again within 600 s";

    // 600 s after the first question a request asks again; the next one goes through.
    at.time.advance(600);
    at.refresher->request();
    ASSERT_EQ(at.widgets->questions.size(), 1u);
    // The answer now holds our kind, so widgetPlaced turns true and the next request reloads after
    // 2 s.
    at.widgets->answer(QList<WidgetConfiguration> {{QStringLiteral("Quillmere"), QStringLiteral("medium")}});
    EXPECT_TRUE(at.refresher->widgetPlaced());
    at.refresher->request();
    at.time.advance(2);
    EXPECT_EQ(at.reloads(), 2);
}

TEST(WidgetRefresher, AnUnansweredPlacementQuestionCountsAsPlaced)
{
    struct Case {
        const char* name;
        WidgetCenter::Configurations answer;
        bool placed;
    };
    // A failed question, std::nullopt, counts as placed; an empty list counts as not placed; our
    // kind among others counts as placed.
    const Case cases[] = {
        {"the question failed", std::nullopt, true},
        {"no widgets at all", QList<WidgetConfiguration> {}, false},
        {"ours among others", QList<WidgetConfiguration> {{QStringLiteral("Clock"), QStringLiteral("small")},
                                                          {QStringLiteral("Quillmere"), QStringLiteral("small")}},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Refresher at;
        at.refresher->request();
        at.widgets->answer(c.answer);
        EXPECT_EQ(at.refresher->widgetPlaced(), c.placed);
    }
}

TEST(WidgetRefresher, ThreeUnansweredReloadsStandItBackForHalfAnHour)
{
    Refresher at;
    const test::LogCapture log;
    at.refresher->request();
    // No stamp is written, so each answer check counts a miss.
    at.time.advance(2 + WidgetRefresher::answerCheck);
    EXPECT_EQ(at.refresher->misses(), 1);
    at.refresher->request();
    at.time.advance(2 + WidgetRefresher::answerCheck);
    EXPECT_EQ(at.refresher->misses(), 2);
    at.refresher->request();
    at.time.advance(2);
    const double thirdSent = at.time.now;
    at.time.advance(WidgetRefresher::answerCheck);
    EXPECT_EQ(at.reloads(), 3);
    EXPECT_EQ(at.refresher->misses(), 0);
    // The third miss resets the count and backs off until the third send time plus 60 and 1800 s.
    EXPECT_EQ(at.refresher->backedOffUntil(), thirdSent + 60 + 1800);
    EXPECT_TRUE(log.messages().contains(
        QStringLiteral("app.quillmere.Quillmere.widget: Widget reloads went unanswered 3 times; standing back for 30 min")));

    at.time.advance(1800 - 1);
    at.refresher->request();
    at.time.advance(10);
    // A request just inside the back-off is dropped, not deferred: 10 s later nothing has gone
    // out.
    EXPECT_EQ(at.reloads(), 3);
    // Once the half hour has passed, requests go through again.
    at.refresher->request();
    at.time.advance(2);
    EXPECT_EQ(at.reloads(), 4);
}

TEST(WidgetRefresher, ALateAnswerLiftsTheBackOff)
{
    struct Case {
        const char* name;
        double stampedBeforeReload;
        bool lifted;
    };
    const Case cases[] = {
        {"stamped 1 s before the last reload", 1, true},
        {"stamped 1.5 s before it", 1.5, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Refresher at;
        at.missThreeTimes();
        ASSERT_GT(at.refresher->backedOffUntil(), at.time.now);
        // missThreeTimes ends with an answer check, so the last reload went out answerCheck
        // seconds ago.
        const double lastReload = at.time.now - WidgetRefresher::answerCheck;
        at.stamp(QByteArray::number(lastReload - c.stampedBeforeReload, 'f', 1));
        // 100 s later is still well within the half hour, so only the late stamp can let this
        // request through.
        at.time.advance(100);
        at.refresher->request();
        at.time.advance(2);
        EXPECT_EQ(at.reloads(), c.lifted ? 4 : 3);
    }
}

TEST(WidgetRefresher, AnAnswerWithinASecondOfTheReloadCounts)
{
    struct Case {
        const char* name;
        double stampedAfterReload;
        int misses;
    };
    const Case cases[] = {
        {"stamped after the reload", 0.2, 0},
        {"1 s before, in whole seconds", -1, 0},
        {"1.5 s before", -1.5, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Refresher at;
        at.refresher->request();
        at.time.advance(2);
        // Stamped with one decimal and a line end; reloads went out at now, so the offset is
        // relative to the reload.
        at.stamp(QByteArray::number(at.time.now + c.stampedAfterReload, 'f', 1) + '\n');
        at.time.advance(WidgetRefresher::answerCheck);
        EXPECT_EQ(at.refresher->misses(), c.misses);
    }
}

TEST(WidgetRefresher, ACheckWhileTheDisplaySleepsCountsNeitherWay)
{
    Refresher at;
    at.refresher->request();
    at.time.advance(2 + WidgetRefresher::answerCheck);
    ASSERT_EQ(at.refresher->misses(), 1);
    at.refresher->request();
    at.time.advance(2);
    // The display falls asleep between the reload and its answer check.
    at.display->asleep = true;
    at.time.advance(WidgetRefresher::answerCheck);
    // The check while asleep neither adds a miss nor clears the earlier one.
    EXPECT_EQ(at.refresher->misses(), 1);
}

TEST(WidgetRefresher, TheStampIsOneNumberOfSeconds)
{
    struct Case {
        const char* name;
        QByteArray file; // null: none
        std::optional<double> seconds;
    };
    const Case cases[] = {
        {"whole seconds and a line end", "1797512710\n", 1797512710.0},
        {"white space around", "  1797512710 \r\n", 1797512710.0},
        {"a fraction", "1797512710.25", 1797512710.25},
        {"no number", "yesterday", std::nullopt},
        {"empty", "", std::nullopt},
        {"not UTF-8", "17975\xff" "12710", std::nullopt},
        {"far too long", QByteArray(100, '1'), std::nullopt},
        {"no file", QByteArray(), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir folder;
        // A "" literal gives an empty but non-null array and writes an empty file; QByteArray() is
        // null and writes nothing.
        if (!c.file.isNull())
            test::writeFile(folder.filePath(QStringLiteral("widget/timeline")), c.file);
        EXPECT_EQ(WidgetRefresher::lastTimeline(SharedContainer(folder.path())), c.seconds);
    }
}

TEST(WidgetRefresher, OnlyAChangedChargeOrPlugAsksForAReload)
{
    struct Case {
        const char* name;
        std::optional<LiveCharge::Reading> after;
        bool asks;
    };
    const Case cases[] = {
        {"the same", LiveCharge::Reading {64, false}, false},
        {"one point less", LiveCharge::Reading {63, false}, true},
        {"plugged in alone", LiveCharge::Reading {64, true}, true},
        {"no reading", std::nullopt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Refresher at;
        // start takes the first reading, 64 and not plugged in, as the charge shown.
        at.refresher->start();
        ASSERT_EQ(at.refresher->shownCharge(), (LiveCharge::Reading {64, false}));
        at.charge = c.after;
        // The notification makes the refresher read the charge again.
        at.power->deliver(QLatin1String(PowerNotificationNames::powerSources));
        // Events are processed so any queued delivery reaches the refresher before the check.
        test::processEventsFor(std::chrono::milliseconds(50));
        EXPECT_EQ(at.refresher->pending(), c.asks);
        // Without a reading, the charge last shown is kept.
        const LiveCharge::Reading shown = c.after.value_or(LiveCharge::Reading {64, false});
        EXPECT_EQ(at.refresher->shownCharge(), shown);
    }
}

} // namespace QUILLMERE_UNIT_ID
} // namespace
