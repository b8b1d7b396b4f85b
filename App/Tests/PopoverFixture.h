/*
 * Builds what the popover tests share: a fixed clock, a desktop that does nothing, a charger,
 * three snapshots built one on another, and PopoverFixture, which writes a snapshot into a
 * temporary container and builds an AppModel and a PopoverViewModel over it. charging() starts
 * from onBattery() and heldAtLimit() from charging(), so a field set in an earlier builder carries
 * into the later ones unless it is overwritten. The fixture's callbacks capture this, reading the
 * clock member and counting quits and recorded calls on this very object.
 */
#pragma once

#include "LoopbackNotificationCenter.h"

#include "AppModel.h"
#include "PopoverViewModel.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

// The popover's tests: snapshots of a battery on battery, charging and held at
// its charge limit, and a model and view model over a container holding one.
namespace quillmere::test {

// Fixed clock in seconds, shared by the snapshots and the fixture, so the age of every reading
// comes out the same on each run.
inline constexpr double now = 1'750'000'000;

// The model asks nothing of the desktop in these tests.
class QuietDesktop final : public Desktop {
public:
    // Every query gives a fixed answer and every command does nothing.
    bool hasOpenWindow(const QWindow*) const override { return false; }
    ActivationPolicy activationPolicy() const override { return ActivationPolicy::accessory; }
    void setActivationPolicy(ActivationPolicy) override {}
    void activate() override {}
    void setApplicationIcon(const std::optional<QIcon>&) override {}
    void setAppearance(AppAppearance) override {}
    void openSystemPane(SettingsPanel) override {}
    bool openFolder(const QString&) override { return false; }
};

// The charger reports 27430 mW at 20000 mV against a 96 W rating, which the adapter tests expect
// to see as 27.43 W and 20.0 V.
inline CurrentReading::Charger charger()
{
    CurrentReading::Charger c;
    c.name = QStringLiteral("96W USB-C Power Adapter");
    c.port = QStringLiteral("USB-C");
    c.watts = 96;
    c.inputMW = 27430;
    c.inputMV = 20000;
    return c;
}

// A worn battery running the computer, read 30 seconds before now.
inline WidgetSnapshot onBattery()
{
    WidgetSnapshot s;
    s.current.ts = std::int64_t(now) - 30;
    s.current.charge = 85;
    s.current.health = 92;
    s.current.condition = QStringLiteral("Normal");
    s.current.cycles = 412;
    s.current.designCycles = 1000;
    s.current.fullMAh = 4600;
    s.current.designMAh = 5000;
    s.current.voltageMV = 12100;
    // A negative current means the battery is giving power; the section tests use the same -1234
    // mA for that case.
    s.current.amperageMA = -1234;
    s.current.temps.battery = 31.2;
    s.current.systemMW = 9800;
    s.powerWatts = 9.8;
    s.drainRate = 8;
    s.hoursLeft = 2.5;
    s.lastSleep = WidgetSnapshot::Sleep {27000, 3, 4};
    // Three apps with falling CPU and power figures, the last at zero, given as name, CPU, power
    // and an empty last field.
    s.topApps = std::vector<WidgetSnapshot::TopApp> {
        {QStringLiteral("WindowServer"), 12, 12.0, std::nullopt},
        {QStringLiteral("Safari"), 5, 3.0, std::nullopt},
        {QStringLiteral("backupd"), 1, 0.0, std::nullopt},
    };
    return s;
}

inline WidgetSnapshot charging()
{
    // Plugged in and charging at 62% from the charger; drain rate and hours left are cleared so no
    // on-battery estimate carries over from onBattery().
    WidgetSnapshot s = onBattery();
    s.current.plugged = true;
    s.current.charging = true;
    s.current.charge = 62;
    s.current.source = charger();
    s.current.amperageMA = 2100;
    s.current.batteryMW = 15100;
    s.drainRate.reset();
    s.hoursLeft.reset();
    return s;
}

inline WidgetSnapshot heldAtLimit()
{
    // Still plugged in with the charger, but not charging at 79% under an 80% limit, with no
    // current and no battery power.
    WidgetSnapshot s = charging();
    s.current.charging = false;
    s.current.charge = 79;
    s.current.chargeLimit = 80;
    s.current.amperageMA = 0;
    s.current.batteryMW = 0;
    return s;
}

// A container with the snapshot (when given) and the model and view model over it.
struct PopoverFixture {
    // The snapshot file is written before the model and view model exist; with std::nullopt no
    // file is written, which the waiting test relies on.
    explicit PopoverFixture(std::optional<WidgetSnapshot> snapshot, Language language = Language::english)
    {
        EXPECT_TRUE(QDir().mkpath(root));
        if (snapshot)
            WidgetSnapshotFile::save(SharedContainer(root), *snapshot);
        // The environment handed to the model holds nothing but LANG=C.
        QProcessEnvironment locale;
        locale.insert(QStringLiteral("LANG"), QStringLiteral("C"));
        // Every path the model is given lies under the temporary home: the autostart entry, the
        // defaults file, the app bundle path and the home folder itself.
        model = std::make_unique<AppModel>(
            SharedContainer(root),
            AppModel::Surroundings {center, std::make_shared<QuietDesktop>(),
                                    AutostartLoginItem(home.filePath(QStringLiteral("autostart.desktop")),
                                                       QStringLiteral("Quillmere"), QStringLiteral("/opt/Quillmere")),
                                    UserDefaults(home.filePath(QStringLiteral("defaults.conf"))),
                                    home.filePath(QStringLiteral("build/Quillmere.app")), home.path(), locale});
        // The language is set through the model's settings only after the model is built.
        model->update([language](Settings& s) { s.language = language; });
        // The view model shares the notification center with the model, reads the clock member
        // through a lambda so a test can move it by assigning clock, formats in UTC and US
        // English, and counts each quit in quits.
        view = std::make_unique<PopoverViewModel>(
            model.get(),
            PopoverViewModel::Surroundings {center, [this] { return clock; }, QTimeZone::utc(),
                                            QLocale(QLocale::English, QLocale::UnitedStates),
                                            [this] { ++quits; }});
    }

    // From now on, each closing of the popover and each window opened is
    // noted in the returned list, in order.
    QStringList& recordActions()
    {
        // Calling this twice connects closeRequested twice, so each close would be noted twice,
        // while the three open hooks would simply be replaced.
        QObject::connect(view.get(), &PopoverViewModel::closeRequested, [this] { calls << QStringLiteral("close"); });
        model->openDashboard = [this] { calls << QStringLiteral("dashboard"); };
        model->openFeedback = [this] { calls << QStringLiteral("feedback"); };
        model->openSettings = [this] { calls << QStringLiteral("settings"); };
        return calls;
    }

    // Declared first, so it exists before root is built from it and is removed last.
    QTemporaryDir home;
    QString root = home.filePath(QStringLiteral("group.app.quillmere"));
    // The same center is handed to both the model and the view model.
    std::shared_ptr<LoopbackNotificationCenter> center = std::make_shared<LoopbackNotificationCenter>();
    std::unique_ptr<AppModel> model;
    std::unique_ptr<PopoverViewModel> view;
    // Read again on every call of the view model's clock lambda.
    double clock = now;
    int quits = 0;
    QStringList calls;
};

} // namespace quillmere::test
