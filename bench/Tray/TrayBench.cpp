// Measures the tray popup: the CPU cost of one live update while it is open
// (reading the battery, easing, publishing), on a Linux machine's power
// supplies and on the simulated Mac's registry, and the wall time from a
// click on the tray item to the popup's first frame, the first opening and
// the warm ones after it.
//
//   QT_QPA_PLATFORM=offscreen tray-bench [updates]     (2000)

#include "HistoryGenerator/BenchClock.h"
#include "HistoryGenerator/SilentNotificationCenter.h"

#include "AppModel.h"
#include "MenuLive.h"
#include "QtDesktop.h"
#include "StatusItemController.h"

#include "QuillmereCore/WidgetSnapshot.h"
#include "QuillmereHardware/IOKitBatterySource.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <iostream>
#include <vector>

using namespace quillmere;
using bench::cpuSeconds;
using bench::milliseconds;

namespace {

// One cold opening and twenty warm ones: the first time is reported alone, and the median of the
// twenty sorted warm times is the one at index 10.
constexpr int openings = 21;


// Fires when the bench says so.
class HandTimer final : public LiveTimer {
public:
    // Only keeps the update instead of scheduling it, so the bench decides when updates happen and
    // measures nothing else.
    void start(std::function<void()> fire) override { m_fire = std::move(fire); }
    void stop() override { m_fire = nullptr; }
    bool isActive() const override { return bool(m_fire); }
    // Runs the kept update at once on this thread; it needs a start before it and no stop since.
    void fire() const { m_fire(); }

private:
    std::function<void()> m_fire;
};

// A failed open or a short write is reported on stderr but does not stop the bench.
void writeText(const QString& path, const QByteArray& text)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
        std::cerr << "cannot write " << path.toStdString() << "\n";
}

// A laptop on battery as the kernel shows it: one pack and an offline adapter.
void writeLinuxLaptop(const QString& root)
{
    // Lays out a power_supply tree under the temporary root in the kernel's units: charge in µAh
    // (3655000 is 3655 mAh), voltage in µV, and temp in tenths of a degree (305 is 30.5 °C).
    const QString supplies = root + QStringLiteral("/sys/class/power_supply/");
    QDir().mkpath(supplies + QStringLiteral("BAT0"));
    QDir().mkpath(supplies + QStringLiteral("AC"));
    const std::pair<const char*, const char*> battery[] = {
        {"type", "Battery"}, {"status", "Discharging"}, {"present", "1"}, {"charge_now", "3655000"},
        {"charge_full", "5711000"}, {"charge_full_design", "6249000"}, {"voltage_now", "11620000"},
        {"current_now", "1180000"}, {"cycle_count", "213"}, {"temp", "305"}, {"capacity", "64"}};
    for (const auto& [name, value] : battery)
        writeText(supplies + QStringLiteral("BAT0/") + QLatin1String(name), QByteArray(value) + '\n');
    writeText(supplies + QStringLiteral("AC/type"), "Mains\n");
    writeText(supplies + QStringLiteral("AC/online"), "0\n");
}

// Saves a snapshot at ts 1000 with 64 percent charge and an empty, but set, top-apps list into the
// container before the model is built on that same container.
std::unique_ptr<AppModel> makeModel(const QString& home, std::shared_ptr<NotificationCenter> center)
{
    const QString container = home + QStringLiteral("/group.app.quillmere");
    WidgetSnapshot snapshot;
    snapshot.current.ts = 1000;
    snapshot.current.charge = 64;
    snapshot.topApps = std::vector<WidgetSnapshot::TopApp> {};
    WidgetSnapshotFile::save(SharedContainer(container), snapshot);
    return std::make_unique<AppModel>(
        SharedContainer(container),
        AppModel::Surroundings {center, std::make_shared<QtDesktop>(Bundle(home)),
                                AutostartLoginItem(home + QStringLiteral("/autostart.desktop"),
                                                   QStringLiteral("Quillmere"), QStringLiteral("/opt/Quillmere")),
                                UserDefaults(home + QStringLiteral("/defaults.conf")), home, home,
                                QProcessEnvironment()});
}

// The timer moves into MenuLive, and the raw pointer kept here stays valid only as long as live
// does. The time per update is the total divided by the count: 2000 updates in 0.4 s of CPU give
// 0.2 ms.
void measureUpdates(const char* name, AppModel& model, const SystemRoot& root, int updates)
{
    auto ownTimer = std::make_unique<HandTimer>();
    const HandTimer* timer = ownTimer.get();
    MenuLive live(model, std::make_shared<IOKitBatterySource>(root), std::move(ownTimer));
    live.start();
    if (!live.charge())
        std::cout << name << ": no reading applied, the figure below is a skipped update\n";
    const double start = cpuSeconds();
    for (int i = 0; i < updates; ++i)
        timer->fire();
    const double each = (cpuSeconds() - start) / updates;
    live.stop();
    std::cout << name << ": one live update " << milliseconds(each) << " of CPU (" << updates << " updates)\n";
}

// Waits up to 5 s for the tray item. Each opening listens for frameSwapped before the click is
// emitted, so the first frame cannot be missed, and a frame that never comes costs 5 s instead of
// hanging the bench.
void measureOpenings(AppModel& model, const SystemRoot& root)
{
    auto live = std::make_unique<MenuLive>(model, std::make_shared<IOKitBatterySource>(root),
                                           std::make_unique<CoarseLiveTimer>());
    StatusItemController controller(model, std::move(live), QDBusConnection::sessionBus());
    QElapsedTimer wait;
    wait.start();
    while (!controller.item() && !wait.hasExpired(5000))
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    if (!controller.item()) {
        std::cout << "the tray item did not appear\n";
        return;
    }
    PopoverWindow& popup = controller.popover();
    std::vector<double> times;
    for (int i = 0; i < openings; ++i) {
        bool drawn = false;
        const auto connection = QObject::connect(&popup, &QQuickWindow::frameSwapped, [&] { drawn = true; });
        QElapsedTimer clock;
        clock.start();
        emit controller.item()->activated(QPoint(100, 30));
        while (!drawn && !clock.hasExpired(5000))
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        times.push_back(double(clock.nsecsElapsed()) / 1e9);
        // The lambda holds this round's drawn by reference, so it must be disconnected before that
        // variable goes away.
        QObject::disconnect(connection);
        // Closing and handling the events leaves the popup shut before the next click.
        popup.performClose();
        QCoreApplication::processEvents();
    }
    std::cout << "click to first frame, first opening: " << milliseconds(times.front()) << "\n";
    std::vector<double> warm(times.begin() + 1, times.end());
    std::sort(warm.begin(), warm.end());
    std::cout << "click to first frame, warm (" << warm.size() << " openings): median "
              << milliseconds(warm[warm.size() / 2]) << ", worst " << milliseconds(warm.back()) << "\n";
}

} // namespace

int main(int argc, char** argv)
{
    // Must be set before QApplication is built; a platform the caller chose is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    // An argument that is not a number gives 0, which becomes 1, so the per-update division never
    // divides by zero.
    const int updates = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 2000;

    QTemporaryDir home;
    QTemporaryDir linux;
    writeLinuxLaptop(linux.path());
    const SystemRoot linuxRoot(linux.path());
    const SystemRoot mac(QStringLiteral(QUILLMERE_SIMULATED_MAC));
    // One model serves both update measurements and the openings.
    auto model = makeModel(home.path(), std::make_shared<bench::SilentNotificationCenter>());

    measureUpdates("Linux power supplies", *model, linuxRoot, updates);
    measureUpdates("simulated Mac registry", *model, mac, updates);
    measureOpenings(*model, linuxRoot);
    return 0;
}
