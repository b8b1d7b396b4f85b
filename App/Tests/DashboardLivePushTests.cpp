/*
 * Tests for the live push: the static helpers that build the live object, turn the agent's
 * activity file into the page's app list, read that file and wrap the result in a page script, and
 * the timer-driven push itself. PushFixture wires one DashboardLivePush to a queued battery, a
 * MachineFeed over empty stubs and a hand-fired timer. Its callbacks count live posts, record each
 * script and supply readiness, section, clock and core count. Tests fire the timer and read the
 * last recorded script back as JSON.
 */
#include "LiveFakes.h"

#include "DashboardLivePush.h"
#include "MachineFeed.h"

#include "TestSupport/TestSupport.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace quillmere;
using namespace quillmere::test;

namespace {
namespace QUILLMERE_UNIT_ID {

namespace {

// A plugged, charging reading with fixed figures in which only the adapter's input fields vary.
// The 12,500 mV at 1,000 mA matches the 12,500 battery_mw checked below as 12,500 × 1,000 / 1,000.
BatteryReading pluggedReading(std::optional<std::int64_t> inputMilliwatts, std::optional<std::int64_t> inputMV)
{
    BatteryReading reading;
    reading.chargePercent = 81;
    reading.isPluggedIn = true;
    reading.isCharging = true;
    reading.voltageMV = 12'500;
    reading.amperageMA = 1'000;
    reading.systemMilliwatts = 9'000;
    PowerSource source;
    source.inputMilliwatts = inputMilliwatts;
    source.inputMV = inputMV;
    reading.power = source;
    return reading;
}

// The live push with everything it reaches recorded.
struct PushFixture {
    PushFixture()
        : machine([] { return MachineActivity {}; }, [] { return std::vector<ProcessMemory::Process> {}; },
                  [] { return 1'700'000'000.0; })
    {
        // The raw pointer is taken before ownership moves into the push, so clock stays usable
        // only while push lives.
        auto timer = std::make_unique<ManualLiveTimer>();
        clock = timer.get();
        // A single queued reading; battery->reads counts how many the push actually takes.
        battery->readings.push_back(pluggedReading(60'000, 20'000));
        // Built in the body, after every member exists, because Inputs reads folder and captures
        // this. The agent file does not exist yet, so no apps appear until a test writes it. The
        // clock's 1'700'000'123.9 reaches the page as ts 1'700'000'123.
        push = std::make_unique<DashboardLivePush>(
            DashboardLivePush::Inputs {
                battery,
                folder.filePath(QStringLiteral("live/activity.json")),
                [this] { ++livePosts; },
                [this] { return canPush; },
                [this] { return section; },
                [this](const QString& script) { scripts << script; },
                [] { return 1'700'000'123.9; },
                [] { return 8; },
            },
            machine, std::move(timer));
    }

    // The object of the last script run.
    nlohmann::json lastLive() const
    {
        // The script is the prefix, the JSON object, then one closing parenthesis, which
        // chopped(1) removes before parsing.
        const QString prefix = QStringLiteral("window.appLive && window.appLive(");
        EXPECT_TRUE(scripts.last().startsWith(prefix));
        return nlohmann::json::parse(scripts.last().mid(prefix.size()).chopped(1).toStdString());
    }

    QTemporaryDir folder;
    std::shared_ptr<QueuedBatterySource> battery = std::make_shared<QueuedBatterySource>();
    MachineFeed machine;
    ManualLiveTimer* clock = nullptr;
    std::unique_ptr<DashboardLivePush> push;
    bool canPush = true;
    DashboardSection section = DashboardSection::today;
    int livePosts = 0;
    QStringList scripts;
};

} // namespace

// Keys are compared as an ordered list, so this fixes the key order as well as which keys appear.
TEST(DashboardLivePush, LiveObjectCarriesWhatIsKnownAndTheAdapterOnlyWhilePlugged)
{
    struct Case {
        const char* name;
        BatteryReading reading;
        std::vector<std::string> keys;
    };
    BatteryReading onBattery = pluggedReading(60'000, 20'000);
    onBattery.isPluggedIn = false; // the adapter record still has its values
    BatteryReading bare;
    bare.chargePercent = 40;
    const std::vector<std::string> always = {"ts", "charge", "plugged", "charging", "full"};
    auto with = [&](std::vector<std::string> more) {
        std::vector<std::string> keys = always;
        keys.insert(keys.end(), more.begin(), more.end());
        return keys;
    };
    // Both adapter figures appear only while plugged and only when both are known; a missing input
    // voltage drops input_mw as well.
    const Case cases[] = {
        {"plugged, both adapter figures", pluggedReading(60'000, 20'000),
         with({"system_mw", "battery_mw", "amperage_ma", "voltage_mv", "input_mw", "input_mv"})},
        {"plugged, no input voltage", pluggedReading(60'000, std::nullopt),
         with({"system_mw", "battery_mw", "amperage_ma", "voltage_mv"})},
        {"on battery, adapter values left over", onBattery, with({"system_mw", "battery_mw", "amperage_ma", "voltage_mv"})},
        {"nothing but the charge", bare, always},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // 1'700'000'000.75 must come out as ts 1'700'000'000.
        const auto live = DashboardLivePush::liveObject(c.reading, 1'700'000'000.75, std::nullopt, std::nullopt);
        std::vector<std::string> keys;
        for (const auto& [key, value] : live.items())
            keys.push_back(key);
        EXPECT_EQ(keys, c.keys);
        EXPECT_EQ(live["ts"], 1'700'000'000); // the fraction dropped
        EXPECT_EQ(live["charge"], c.reading.chargePercent);
    }
    const auto plugged = DashboardLivePush::liveObject(pluggedReading(60'000, 20'000), 0, std::nullopt, std::nullopt);
    EXPECT_EQ(plugged["battery_mw"], 12'500);
    EXPECT_EQ(plugged["input_mw"], 60'000);
    EXPECT_EQ(plugged["input_mv"], 20'000);
}

// Energy is renamed power, the agent's temperatures are kept under "temps" and the core count is
// added. The dump shows whole numbers printed as doubles, such as "ssd":40.0.
TEST(DashboardLivePush, PageAppsRenameEnergyAndKeepOnlyKnownTemperatures)
{
    LiveActivity activity;
    activity.ts = 1'700'000'050;
    activity.temperatures.chip = 61.5;
    activity.temperatures.ssd = 40;
    activity.apps = {{QStringLiteral("Mail"), 12.5, 30, 0}, {QStringLiteral("<Editor>"), 3, 4.5, 1}};
    const auto page = DashboardLivePush::pageApps(activity, 8);
    EXPECT_EQ(page.dump(), R"({"ts":1700000050,"temps":{"chip":61.5,"ssd":40.0},"cores":8,"apps":[)"
                           R"({"app":"Mail","cpu":12.5,"power":30.0,"gpu":0.0},)"
                           R"({"app":"<Editor>","cpu":3.0,"power":4.5,"gpu":1.0}]})");
    // No "<" reaches the page's script text.
    const auto script = DashboardLivePush::script(DashboardLivePush::liveObject(BatteryReading {}, 0, page, std::nullopt));
    ASSERT_TRUE(script);
    EXPECT_FALSE(script->contains(QLatin1Char('<')));
    EXPECT_TRUE(script->contains(QStringLiteral("\\u003cEditor>")));
}

// A file decodes only when it is whole, has an apps array and gives every app an energy. A valid
// "{}" behind 2 MiB of spaces is still refused, for its size.
TEST(DashboardLivePush, ReadsTheAgentsFileOnlyWhenItDecodes)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("activity.json"));
    struct Case {
        const char* name;
        std::optional<QByteArray> file;
        bool decodes;
    };
    const Case cases[] = {
        {"missing", std::nullopt, false},
        {"whole", R"({"ts": 5, "temperatures": {"battery": 30.5}, "apps": [{"app": "Mail", "cpu": 1, "energy": 2, "gpu": 0}]})", true},
        {"cut short", R"({"ts": 5, "temperatures": {)", false},
        {"no apps", R"({"ts": 5, "temperatures": {}})", false},
        {"an app without energy", R"({"ts": 5, "temperatures": {}, "apps": [{"app": "Mail", "cpu": 1, "gpu": 0}]})", false},
        {"far too large", QByteArray(2 * 1024 * 1024, ' ') + "{}", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Removing the file first keeps each case from seeing the previous one's file and makes
        // "missing" really missing.
        QFile::remove(path);
        if (c.file)
            writeFile(path, *c.file);
        const auto activity = DashboardLivePush::readActivity(path);
        EXPECT_EQ(activity.has_value(), c.decodes);
        if (activity) {
            EXPECT_EQ(activity->ts, 5);
            EXPECT_EQ(activity->apps.size(), 1u);
        }
    }
}

// Even on the "now" section, a page that cannot take a push gets no script, no live post and no
// battery read.
TEST(DashboardLivePush, PushesOnlyWhileThePageIsReadyAndVisible)
{
    PushFixture f;
    EXPECT_TRUE(f.push->isRunning());
    f.canPush = false;
    f.section = DashboardSection::now;
    f.clock->fire();
    EXPECT_TRUE(f.scripts.isEmpty());
    EXPECT_EQ(f.livePosts, 0);
    EXPECT_EQ(f.battery->reads, 0);

    f.canPush = true;
    f.clock->fire();
    EXPECT_EQ(f.scripts.size(), 1);
    EXPECT_EQ(f.livePosts, 1);

    f.push->stop();
    EXPECT_FALSE(f.push->isRunning());
}

// "now" and "performance" keep the agent's feed and the machine figures
// going, even when the battery cannot be read; the other sections do not.
TEST(DashboardLivePush, MachineFiguresAndTheLiveSignalOnlyOnNowAndPerformance)
{
    PushFixture f;
    f.section = DashboardSection::now;
    // The first seconds on "now" have no machine object yet.
    f.clock->fire();
    EXPECT_FALSE(f.lastLive().contains("machine"));
    // The feed fills latest() asynchronously, so the test polls before checking sections.
    ASSERT_TRUE(waitUntil([&] { return f.machine.latest().has_value(); }));
    struct Case {
        DashboardSection section;
        bool machine;
    };
    const Case cases[] = {
        {DashboardSection::now, true},         {DashboardSection::today, false},  {DashboardSection::sleep, false},
        {DashboardSection::history, false},    {DashboardSection::health, false}, {DashboardSection::background, false},
        {DashboardSection::performance, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(DashboardSections::rawWord(c.section).toStdString());
        f.section = c.section;
        // Posts are counted per fire: "now" and "performance" add exactly one, the other sections
        // none.
        const int posts = f.livePosts;
        f.clock->fire();
        EXPECT_EQ(f.livePosts - posts, c.machine ? 1 : 0);
        const auto live = f.lastLive();
        EXPECT_EQ(live.contains("machine"), c.machine);
        EXPECT_EQ(live["ts"], 1'700'000'123);
    }

    // A failed read pushes nothing, but the agent is still asked.
    f.battery->readings.clear();
    const int scripts = f.scripts.size();
    const int posts = f.livePosts;
    f.clock->fire();
    EXPECT_EQ(f.scripts.size(), scripts);
    EXPECT_EQ(f.livePosts, posts + 1);
}

// Without the agent's file the live object has no "apps" key. Once a decodable file exists, the
// next fire nests the page form under "apps", with the fixture's 8 cores.
TEST(DashboardLivePush, AppsComeFromTheAgentsFileWhenItDecodes)
{
    PushFixture f;
    f.clock->fire();
    EXPECT_FALSE(f.lastLive().contains("apps"));
    writeFile(f.folder.filePath(QStringLiteral("live/activity.json")),
              R"({"ts": 1700000100, "temperatures": {"battery": 31}, "apps": [{"app": "Mail", "cpu": 2, "energy": 7.5, "gpu": 0}]})");
    f.clock->fire();
    const auto live = f.lastLive();
    ASSERT_TRUE(live.contains("apps"));
    EXPECT_EQ(live["apps"]["cores"], 8);
    EXPECT_EQ(live["apps"]["temps"], nlohmann::json({{"battery", 31.0}}));
    EXPECT_EQ(live["apps"]["apps"][0]["power"], 7.5);
}

} // namespace QUILLMERE_UNIT_ID
} // namespace
