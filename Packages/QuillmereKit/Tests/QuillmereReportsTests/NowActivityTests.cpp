#include "ListedHistory.h"

#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

namespace quillmere {
namespace {
namespace QUILLMERE_UNIT_ID {
namespace {

using test::ListedHistory;
constexpr std::int64_t slot = 1'700'000'400; // a multiple of 600

AppSampleRecord sample(std::int64_t ts, const QString& app, double cpu, std::optional<double> energy = std::nullopt,
                       double gpu = 0)
{
    return AppSampleRecord {ts, PowerMode::onBattery, AppUsage {app, cpu, energy.value_or(0), gpu},
                            energy.has_value()};
}

SweepRecord sweep(std::int64_t ts, double cpu, std::optional<std::int64_t> idle = std::nullopt)
{
    SweepRecord record;
    record.ts = ts;
    record.totalCPU = cpu;
    record.machine.frontApp = QStringLiteral("Editor");
    record.machine.idleSeconds = idle;
    return record;
}

std::vector<QString> namesOf(const ActivityBucket& bucket)
{
    std::vector<QString> names;
    for (const auto& app : bucket.apps)
        names.push_back(app.app);
    return names;
}

TEST(NowActivity, AnEmptyWindowGivesNothing)
{
    EXPECT_EQ(test::reportsOf(std::make_shared<ListedHistory>()).nowActivity(0, slot), NowActivity {});
}

TEST(NowActivity, APointPerSweep)
{
    auto history = std::make_shared<ListedHistory>();
    SweepRecord full = sweep(slot + 60, 12.25, 119);
    full.totalEnergy = 33.333;
    full.chipTemperature = 51.27;
    full.machine = {2, 71.26, 12.34, 2048, 14, QStringLiteral("Editor"), 119};
    history->sweepList = {full, sweep(slot + 120, 0.75, 120), sweep(slot + 180, 3), sweep(slot + 240, 1, 0)};
    history->samples = {sample(slot + 60, "A", 1, std::nullopt, 1.25), sample(slot + 60, "B", 1, std::nullopt, 2),
                        sample(slot + 61, "C", 1, std::nullopt, 9)};
    const NowActivity activity = test::reportsOf(history).nowActivity(slot, slot + 600);
    ASSERT_EQ(activity.points.size(), 4u);
    // CPU and GPU to one decimal, halves to the even tenth; the stored figures passed through as they are.
    EXPECT_EQ(Reports::dashboardEncoder().encode(activity.points[0]),
              R"({"apps_open":14,"chip":51.27,"cpu":12.2,"energy":33.333,"front":"Editor","gpu":3.2,)"
              R"("mem":71.26,"mem_comp":12.34,"mem_p":2,"swap":2048,"ts":1700000460})");
    // No sample at its exact time: no GPU; idle two minutes or not known: no front app.
    EXPECT_EQ(Reports::dashboardEncoder().encode(activity.points[1]), R"({"cpu":0.8,"gpu":0.0,"ts":1700000520})");
    EXPECT_EQ(activity.points[2].front, std::nullopt);
    EXPECT_EQ(activity.points[3].front, QStringLiteral("Editor"));
}

TEST(NowActivity, BucketsSumEachAppOverItsSlot)
{
    auto history = std::make_shared<ListedHistory>();
    history->samples = {
        sample(slot - 1, "Before", 50), // before the window
        sample(slot + 10, "Mixed", 20, 5, 0.25),
        sample(slot + 70, "Mixed", 30, std::nullopt, 0.5),
        sample(slot + 130, "Mixed", 4, 12),
        sample(slot + 10, "Busy", 25),
        sample(slot + 599, "Busy", 35),
        sample(slot + 600, "Busy", 5), // the next slot
    };
    const NowActivity activity = test::reportsOf(history).nowActivity(slot, slot + 1200);
    EXPECT_TRUE(activity.points.empty()); // samples count without a sweep of their own
    ASSERT_EQ(activity.buckets.size(), 2u);
    // Mixed ranks by its energy, summed only over the samples that carry it
    // (17), below Busy's CPU (60); its peak is the largest of its energies and
    // the CPU of its sample without energy.
    EXPECT_EQ(Reports::dashboardEncoder().encode(activity.buckets[0]),
              R"({"apps":[{"app":"Busy","cpu":60.0,"gpu":0.0,"peak":35.0},)"
              R"({"app":"Mixed","cpu":54.0,"energy":17.0,"gpu":0.8,"peak":30.0}],"ts":1700000400})");
    EXPECT_EQ(activity.buckets[1].ts, slot + 600);
    EXPECT_EQ(namesOf(activity.buckets[1]), std::vector<QString> {"Busy"});
}

TEST(NowActivity, AWindowStartingInsideASlot)
{
    auto history = std::make_shared<ListedHistory>();
    history->samples = {sample(slot + 100, "Early", 9), sample(slot + 300, "Late", 1)};
    const NowActivity activity = test::reportsOf(history).nowActivity(slot + 200, slot + 1200);
    ASSERT_EQ(activity.buckets.size(), 1u);
    EXPECT_EQ(activity.buckets[0].ts, slot);
    EXPECT_EQ(namesOf(activity.buckets[0]), std::vector<QString> {"Late"});
}

// Eleven apps: the ten heaviest stay; of two equally heavy apps at the cut the
// one later by name goes.
TEST(NowActivity, TenAppsASlotRankedBeforeRounding)
{
    auto history = std::make_shared<ListedHistory>();
    const char* names[] = {"K", "J", "I", "H", "G", "F", "E", "D", "C"};
    for (int i = 0; i < 9; ++i)
        history->samples.push_back(sample(slot, QString::fromLatin1(names[i]), 10.0 + i));
    // Both round to 1.0, but Beta is the heavier; Alpha and Gamma tie and Gamma goes.
    history->samples.push_back(sample(slot, QStringLiteral("Gamma"), 1.01));
    history->samples.push_back(sample(slot, QStringLiteral("Beta"), 1.04));
    history->samples.push_back(sample(slot, QStringLiteral("Alpha"), 1.01));
    const NowActivity activity = test::reportsOf(history).nowActivity(slot, slot + 600);
    ASSERT_EQ(activity.buckets.size(), 1u);
    EXPECT_EQ(namesOf(activity.buckets[0]),
              (std::vector<QString> {"C", "D", "E", "F", "G", "H", "I", "J", "K", "Beta"}));
    EXPECT_EQ(activity.buckets[0].apps.back().cpu, 1.0);

    // With one app fewer Alpha stays, before Gamma by name.
    history->samples.erase(history->samples.begin());
    const auto names10 = namesOf(test::reportsOf(history).nowActivity(slot, slot + 600).buckets[0]);
    EXPECT_EQ(names10, (std::vector<QString> {"C", "D", "E", "F", "G", "H", "I", "J", "Beta", "Alpha"}));
}

} // namespace
} // namespace QUILLMERE_UNIT_ID
} // namespace
} // namespace quillmere
