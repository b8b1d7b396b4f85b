// A week of history in a real store, read back as the dashboard's sleep
// overview, app details and the background-items listing, checked against
// files written out by hand.
#include "QuillmereReports/ReportJson.h"
#include "QuillmereReports/Reports.h"
#include "QuillmereStorage/BatteryStore.h"

#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

namespace quillmere {
namespace {
namespace QUILLMERE_UNIT_ID {
namespace {

constexpr std::int64_t hour = 3600;
constexpr std::int64_t day = 86400;
constexpr std::int64_t monday = 1705276800; // 2024-01-15 00:00 UTC, 01:00 in Berlin
constexpr std::int64_t now = monday + 7 * day + 11 * hour; // 2024-01-22 12:00 in Berlin

struct Day {
    PowerMode mode;
    std::int64_t startCharge;
    std::int64_t endCharge;
};

// Every day awake from 08:00 to 23:00 in Berlin, asleep in between. Monday to
// Sunday on battery but for Wednesday, charging; Friday has a 20-minute break
// at 13:00; today's session is still open. Each night two dark wakes, at
// 01:00 for maintenance and at 04:00 for wifi or without a cause.
void addSleep(BatteryStore& store)
{
    const Day days[] = {{PowerMode::onBattery, 100, 90}, {PowerMode::onBattery, 87, 77},
                        {PowerMode::charging, 77, 100},  {PowerMode::onBattery, 100, 90},
                        {PowerMode::onBattery, 87, 77},  {PowerMode::onBattery, 73, 63},
                        {PowerMode::onBattery, 58, 48},  {PowerMode::onBattery, 45, 41}};
    const auto save = [&](std::int64_t start, std::int64_t last, const Day& d, bool open = false) {
        SessionRecord session = SessionRecord::opening(start, d.mode, false, d.startCharge, d.startCharge * 50);
        session.last = last;
        if (!open)
            session.end = last;
        session.endCharge = d.endCharge;
        session.endMAh = d.endCharge * 50;
        store.saveSession(session);
    };
    for (std::int64_t d = 0; d < 8; ++d) {
        const std::int64_t morning = monday + d * day + 7 * hour;
        const std::int64_t evening = monday + d * day + 22 * hour;
        if (d == 4) {
            save(morning, monday + d * day + 12 * hour, {PowerMode::onBattery, 87, 84});
            save(monday + d * day + 12 * hour + 1200, evening, {PowerMode::onBattery, 84, 77});
        } else if (d == 7) {
            save(morning, now, days[d], true);
        } else {
            save(morning, evening, days[d]);
        }
        if (d < 7) {
            const std::int64_t midnight = monday + (d + 1) * day;
            store.addPowerEvents({{midnight, PowerEventKind::darkWake, QStringLiteral("RTC/Maintenance")},
                                  {midnight + 3 * hour, PowerEventKind::darkWake,
                                   d % 2 == 0 ? std::optional(QStringLiteral("wifi")) : std::nullopt}});
        }
    }
}

// Four app sweeps a day at 10:00 in Berlin. The browser runs in all of them,
// the sync agent in the first three, a backup once on Thursday. On Saturday
// the sampler measured no energy. From Tuesday on the sweeps know the front
// app: the browser, with the user active in the first two and idle in the
// third; the fourth knows none.
void addApps(BatteryStore& store)
{
    for (std::int64_t d = 0; d < 8; ++d) {
        for (std::int64_t k = 0; k < 4; ++k) {
            AppSweep sweep;
            sweep.ts = monday + d * day + 9 * hour + k * 60;
            sweep.apps = {{"Browser", 12, 20, 1}};
            if (k < 3)
                sweep.apps.push_back({"Sync", 3, 5, 0});
            if (d == 3 && k == 0)
                sweep.apps.push_back({"Backup", 50, 40, 0});
            if (d >= 1 && k < 3) {
                sweep.machine.frontApp = QStringLiteral("Browser");
                sweep.machine.idleSeconds = k < 2 ? 10 : 300;
            }
            store.saveSweep(sweep);
        }
    }
    const std::int64_t saturday = monday + 5 * day;
    store.database().run("UPDATE app_sweeps SET total_power = NULL WHERE ts >= ? AND ts < ?", {saturday, saturday + day});
    store.database().run("UPDATE app_samples SET power = NULL WHERE ts >= ? AND ts < ?", {saturday, saturday + day});
}

// The backup kept the Mac awake overnight on Saturday in two overlapping
// stretches, a helper for the sync agent on Sunday night, the sync agent
// itself across the start of the week's window, and the browser up to now.
void addBlockers(BatteryStore& store)
{
    const auto blocker = [&](const char* holder, std::optional<QString> onBehalfOf, const char* name,
                             std::int64_t start, std::int64_t end) {
        store.recordLoggedBlocker({SleepBlockerRecord::Source::log, holder, std::move(onBehalfOf),
                                   "PreventUserIdleSystemSleep", name, start, end});
    };
    const std::int64_t saturdayNight = monday + 5 * day + day; // 01:00 in Berlin
    blocker("Backup", std::nullopt, "copy", saturdayNight + hour, saturdayNight + hour + 1800);
    blocker("Backup", std::nullopt, "verify", saturdayNight + hour + 900, saturdayNight + hour + 2700);
    blocker("Helper", "Sync", "upload", saturdayNight + day + 2 * hour, saturdayNight + day + 2 * hour + 1200);
    blocker("Sync", std::nullopt, "index", monday + 10 * hour, monday + 11 * hour + 600);
    blocker("Browser", std::nullopt, "video", now - 119, now + hour);
}

std::shared_ptr<BatteryStore> weekStore()
{
    auto store = std::make_shared<BatteryStore>(std::make_unique<Database>(QStringLiteral(":memory:")));
    addSleep(*store);
    addApps(*store);
    addBlockers(*store);
    return store;
}

// The fixture is written readably; the reports write it compactly, keys sorted.
std::string golden(const char* name)
{
    return nlohmann::json::parse(test::readFile(test::fixturePath(name)).toStdString()).dump();
}

class SevenDays : public ::testing::Test {
protected:
    Reports reports {weekStore(), QTimeZone("Europe/Berlin"), true};
};

TEST_F(SevenDays, SleepOverview)
{
    EXPECT_EQ(Reports::dashboardEncoder().encode(reports.sleepOverview(now)), golden("sleep-overview.json"));
}

TEST_F(SevenDays, AppDetails)
{
    const std::map<QString, AppDetail> details = reports.appDetails({"Browser", "Sync"}, "2024-01-22");
    EXPECT_EQ(Reports::dashboardEncoder().encode(ReportJson::members(details)), golden("app-details.json"));
}

TEST_F(SevenDays, BackgroundUsage)
{
    EXPECT_EQ(Reports::dashboardEncoder().encode(reports.backgroundUsage({"Sync", "Backup", "Browser", "Helper"}, now)),
              golden("background-usage.json"));
}

} // namespace
} // namespace QUILLMERE_UNIT_ID
} // namespace
} // namespace quillmere
