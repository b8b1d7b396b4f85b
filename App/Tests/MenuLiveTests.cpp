/*
 * Drives the menu's live figures with a queued battery source and a timer fired by hand. Each
 * fixture saves an optional widget snapshot, builds the model and records, for every updated
 * signal, whether it was animated. The tests check that the first reading is applied inside start
 * and later ones glide. A reading is skipped when there is no snapshot, the read fails, or its
 * plugged state disagrees with the snapshot. Adapter watt figures move halfway toward each new
 * reading.
 */
#include "LiveFakes.h"
#include "ModelFixture.h"

#include "MenuLive.h"

#include <gtest/gtest.h>

#include <deque>

using namespace quillmere;
namespace {
namespace QUILLMERE_UNIT_ID {

using test::ManualLiveTimer;
using test::ModelFixture;
using test::QueuedBatterySource;

namespace {

// No power source is set and isPluggedIn keeps its default; 11620 mV is the 11.62 volts checked
// below.
BatteryReading onBattery(int charge)
{
    BatteryReading reading;
    reading.chargePercent = charge;
    reading.voltageMV = 11620;
    reading.amperageMA = -1180;
    return reading;
}

// On a 96 W adapter that delivers inputWatts (absent for a negative figure).
BatteryReading onAdapter(int charge, double inputWatts, bool charging = true)
{
    BatteryReading reading;
    reading.chargePercent = charge;
    reading.isPluggedIn = true;
    reading.isCharging = charging;
    // The 12000 mW system draw appears later as the 12-watt macWatts figure.
    reading.systemMilliwatts = 12000;
    PowerSource power;
    power.name = QStringLiteral("96W USB-C Power Adapter");
    power.watts = 96;
    power.inputMV = 20000;
    // A negative inputWatts leaves inputMilliwatts empty; 40 watts becomes 40000 mW.
    if (inputWatts >= 0)
        power.inputMilliwatts = std::int64_t(inputWatts * 1000);
    reading.power = power;
    return reading;
}

WidgetSnapshot snapshot(bool plugged)
{
    // snapshotAt gives timestamp 1000 and charge 64; the battery fields set below are the ones the
    // live battery figures borrow.
    WidgetSnapshot result = test::snapshotAt(1000, 64);
    result.current.plugged = plugged;
    result.current.nominalMAh = 5760;
    result.current.designMAh = 6249;
    result.current.cycles = 213;
    result.current.voltageMV = 11000;
    result.current.temps.battery = 30.5;
    return result;
}

// A model, a source and the live figures with a hand-driven timer.
struct LiveFixture {
    explicit LiveFixture(std::optional<WidgetSnapshot> first)
    {
        // The snapshot must be on disk before the model is created; with none, no file is written
        // at all.
        if (first)
            WidgetSnapshotFile::save(SharedContainer(models.containerRoot), *first);
        model = models.model();
        // MenuLive owns the timer; the fixture keeps a raw pointer to fire it, valid while live
        // exists.
        auto ownTimer = std::make_unique<ManualLiveTimer>();
        timer = ownTimer.get();
        live = std::make_unique<MenuLive>(*model, source, std::move(ownTimer));
        // The lambda captures this, so the fixture must not be copied or moved after construction.
        QObject::connect(live.get(), &MenuLive::updated, [this] { updates.push_back(live->animated()); });
    }

    ModelFixture models;
    std::unique_ptr<AppModel> model;
    std::shared_ptr<QueuedBatterySource> source = std::make_shared<QueuedBatterySource>();
    ManualLiveTimer* timer = nullptr;
    std::unique_ptr<MenuLive> live;
    // For each published change: whether it glides.
    std::vector<bool> updates;
};

} // namespace

TEST(MenuLive, TheFirstReadingShowsAtOnceAndTheNextOnesGlide)
{
    LiveFixture fixture(snapshot(false));
    fixture.source->readings = {onBattery(63), onBattery(62)};
    EXPECT_FALSE(fixture.timer->isActive());
    EXPECT_FALSE(fixture.live->isRunning());

    fixture.live->start();
    // Applied inside start(), before the popup shows.
    EXPECT_EQ(fixture.source->reads, 1);
    EXPECT_EQ(fixture.live->charge(), 63);
    EXPECT_EQ(fixture.live->chargeValue(), QVariant(63));
    EXPECT_EQ(fixture.live->modeValue(), QVariant(QStringLiteral("battery")));
    EXPECT_FALSE(fixture.live->hasAdapter());
    ASSERT_TRUE(fixture.live->battery());
    // Capacities and cycles from the snapshot, voltage and current from the reading.
    EXPECT_EQ(fixture.live->battery()->nominalMAh, 5760);
    EXPECT_EQ(fixture.live->battery()->cycles, 213);
    // 11620 millivolts become 11.62 volts.
    EXPECT_EQ(fixture.live->battery()->volts, 11.62);
    EXPECT_EQ(fixture.live->battery()->milliamps, -1180);
    EXPECT_EQ(fixture.live->battery()->celsius, 30.5);
    EXPECT_TRUE(fixture.live->isRunning());

    fixture.timer->fire();
    EXPECT_EQ(fixture.live->charge(), 62);
    // One update from start, not animated, then one from the timer, animated.
    EXPECT_EQ(fixture.updates, (std::vector<bool> {false, true}));

    fixture.live->stop();
    EXPECT_FALSE(fixture.timer->isActive());
    // stop clears every figure and the animated flag, so nothing carries over to the next opening.
    EXPECT_FALSE(fixture.live->charge());
    EXPECT_FALSE(fixture.live->adapter());
    EXPECT_FALSE(fixture.live->battery());
    EXPECT_FALSE(fixture.live->mode());
    EXPECT_FALSE(fixture.live->chargeValue().isValid());
    EXPECT_FALSE(fixture.live->modeValue().isValid());
    EXPECT_FALSE(fixture.live->animated());

    // A new opening starts again without gliding.
    fixture.updates.clear();
    fixture.live->start();
    // The source repeats its last queued reading, 62, and the restart's single update does not
    // glide.
    EXPECT_EQ(fixture.live->charge(), 62);
    EXPECT_EQ(fixture.updates, (std::vector<bool> {false}));
}

// A second that cannot be applied changes nothing, before the first applied
// reading as after it.
TEST(MenuLive, SkipsWithoutSnapshotAfterAFailedReadAndWhenThePluggedStateDiffers)
{
    struct Case {
        const char* name;
        std::optional<WidgetSnapshot> snapshot;
        std::deque<BatteryReading> readings;
    };
    // Each case leaves nothing applicable: no snapshot file, an empty queue so read throws, or a
    // reading whose plugged flag is opposite to the snapshot's.
    const Case cases[] = {
        {"no snapshot", std::nullopt, {onBattery(60)}},
        {"failed read", snapshot(false), {}},
        {"plugged in while the snapshot says on battery", snapshot(false), {onAdapter(60, 30)}},
        {"unplugged while the snapshot says on the adapter", snapshot(true), {onBattery(60)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LiveFixture fixture(c.snapshot);
        fixture.source->readings = c.readings;
        fixture.live->start();
        // Firing again checks that the skip also holds on the timer path, and that the timer keeps
        // running.
        fixture.timer->fire();
        EXPECT_TRUE(fixture.live->isRunning());
        EXPECT_FALSE(fixture.live->charge());
        EXPECT_FALSE(fixture.live->battery());
        EXPECT_FALSE(fixture.live->mode());
        EXPECT_TRUE(fixture.updates.empty());
    }
}

TEST(MenuLive, AtAPlugTheFiguresHoldUntilTheSnapshotAgrees)
{
    LiveFixture fixture(snapshot(false));
    // The second reading is plugged in while the snapshot still says on battery, so it is skipped
    // and the first reading's figures remain.
    fixture.source->readings = {onBattery(63), onAdapter(63, 40)};
    fixture.live->start();
    EXPECT_EQ(fixture.live->mode(), PowerMode::onBattery);
    fixture.timer->fire();
    EXPECT_EQ(fixture.live->mode(), PowerMode::onBattery);
    EXPECT_FALSE(fixture.live->adapter());
    EXPECT_EQ(fixture.updates.size(), 1u);

    // publish returns only after the model has read the new snapshot, so the next fire sees the
    // plugged states agree.
    fixture.models.publish(*fixture.model, snapshot(true));
    fixture.timer->fire();
    EXPECT_EQ(fixture.live->mode(), PowerMode::charging);
    ASSERT_TRUE(fixture.live->adapter());
    EXPECT_EQ(fixture.live->adapter()->inputWatts, 40.0);
    // The skipped reading published no update; the one after the publish glides because it is not
    // the first of this opening.
    EXPECT_EQ(fixture.updates, (std::vector<bool> {false, true}));
}

TEST(MenuLive, TheWattFiguresMoveHalfwayEachSecond)
{
    LiveFixture fixture(snapshot(true));
    fixture.source->readings = {onAdapter(80, 60), onAdapter(80, 30)};
    fixture.live->start();
    ASSERT_TRUE(fixture.live->adapter());
    EXPECT_EQ(fixture.live->adapter()->inputWatts, 60.0);
    fixture.timer->fire();
    // Halfway each time: (60 + 30) / 2 = 45, then (45 + 30) / 2 = 37.5, as the source repeats its
    // last reading.
    EXPECT_EQ(fixture.live->adapter()->inputWatts, 45.0);
    fixture.timer->fire();
    EXPECT_EQ(fixture.live->adapter()->inputWatts, 37.5);
    // The name and rating are the reading's own; the Mac's draw did not move.
    EXPECT_EQ(fixture.live->adapter()->name, QStringLiteral("96W USB-C Power Adapter"));
    EXPECT_EQ(fixture.live->adapter()->ratedWatts, 96);
    EXPECT_EQ(fixture.live->adapter()->macWatts, 12.0);

    // A new opening starts from the reading, not from the last opening's figures.
    fixture.live->stop();
    fixture.source->readings = {onAdapter(80, 90)};
    fixture.live->start();
    // After a restart, 90 shows at once instead of easing from 37.5.
    EXPECT_EQ(fixture.live->adapter()->inputWatts, 90.0);

    // Plugged in without a known power source: no adapter figures.
    BatteryReading noSource = onAdapter(80, 90);
    // Without a power source the adapter figures vanish, but the mode still follows the charging
    // flag.
    noSource.power.reset();
    fixture.source->readings = {noSource};
    fixture.timer->fire();
    EXPECT_FALSE(fixture.live->adapter());
    EXPECT_EQ(fixture.live->mode(), PowerMode::charging);
}

TEST(MenuLive, EasingNeedsBothValues)
{
    AdapterFigures previous;
    previous.inputWatts = 60;
    previous.batteryWatts = 20;
    AdapterFigures next;
    next.name = QStringLiteral("new");
    next.inputWatts = 30;
    next.macWatts = 12;
    next.inputVolts = 20;
    // eased averages a field only when both sides have it: inputWatts (60 + 30) / 2 = 45; macWatts
    // keeps the new 12 since previous had none; batteryWatts stays empty because next has none;
    // name and inputVolts come from next.
    const AdapterFigures eased = next.eased(previous);
    EXPECT_EQ(eased.inputWatts, 45.0);
    EXPECT_EQ(eased.macWatts, 12.0);        // no previous figure
    EXPECT_EQ(eased.batteryWatts, std::nullopt); // no new figure
    EXPECT_EQ(eased.name, QStringLiteral("new"));
    EXPECT_EQ(eased.inputVolts, 20.0);
    // With no previous figures, eased returns next unchanged.
    EXPECT_EQ(next.eased(std::nullopt), next);
}

TEST(MenuLive, ThePowerModeOfTheReading)
{
    struct Case {
        bool charging;
        bool full;
        PowerMode mode;
    };
    // The three adapter cases: charging, fully charged while not charging, and neither.
    const Case cases[] = {
        {true, false, PowerMode::charging},
        {false, true, PowerMode::fullyCharged},
        {false, false, PowerMode::notCharging},
    };
    for (const Case& c : cases) {
        LiveFixture fixture(snapshot(true));
        BatteryReading reading = onAdapter(80, 30, c.charging);
        reading.isFullyCharged = c.full;
        fixture.source->readings = {reading};
        fixture.live->start();
        EXPECT_EQ(fixture.live->mode(), c.mode);
    }
}
} // namespace QUILLMERE_UNIT_ID
} // namespace
