#include "AgentProgram.h"

#include "AgentCommandLine.h"
#include "AppMessenger.h"
#include "Publisher.h"

#include "Platform/BootClock/BootClock.h"
#include "Platform/Bundle/Bundle.h"
#include "Platform/Notify/DBusNotificationCenter.h"
#include "Platform/Workspace/SessionWorkspace.h"
#include "QuillmereCore/Identity.h"
#include "QuillmereCore/Logger.h"
#include "QuillmereCore/SettingsStore.h"
#include "QuillmereCore/SharedContainer.h"
#include "QuillmereHardware/DiagnosticsReport.h"
#include "QuillmereHardware/Hardware.h"
#include "QuillmereHardware/HardwareSnapshot.h"
#include "QuillmereHardware/IOKitBatterySource.h"
#include "QuillmereHardware/MinuteProcessSampler.h"
#include "QuillmereHardware/PowerSupplyChargeLimit.h"
#include "QuillmereHardware/PowerdChargeLimit.h"
#include "QuillmereCore/Signal.h"
#include "QuillmereRecording/LiveFeed.h"
#include "QuillmereRecording/Recorder.h"
#include "QuillmereStorage/BatteryStore.h"
#include "QuillmereStorage/LegacyImport.h"

#include "Platform/PowerNotifications/LinuxPowerNotificationCenter.h"
#include "ReadingScheduler.h"
#include "SystemNotifications.h"
#include "Telemetry/ProgramTelemetry.h"
#include "UpdateCheck.h"
#include "Watchdog.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <QTimeZone>

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace quillmere {

namespace {

const QLoggingCategory& log()
{
    return Logger::quillmere(LogCategory::agent);
}

void printJSON(const QByteArray& document)
{
    std::fwrite(document.constData(), 1, std::size_t(document.size()), stdout);
    std::fflush(stdout);
}

[[noreturn]] void fail(const QString& message)
{
    qCCritical(log(), "%s", qUtf8Printable(message));
    std::fprintf(stderr, "QuillmereAgent: %s\n", qUtf8Printable(message));
    std::exit(1);
}

// Waits on the boot clock, so that time asleep counts.
void sleepOnBootClock(double seconds)
{
    timespec deadline {};
    clock_gettime(CLOCK_BOOTTIME, &deadline);
    deadline.tv_sec += static_cast<time_t>(seconds);
    while (clock_nanosleep(CLOCK_BOOTTIME, TIMER_ABSTIME, &deadline, nullptr) != 0) {
    }
}

// The inode number of a file, none when it cannot be read.
std::optional<ino_t> inodeOf(const QString& path)
{
    struct stat status {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return std::nullopt;
    return status.st_ino;
}

QString versionText()
{
    const QVariant version = Bundle::main().objectForInfoDictionaryKey(QStringLiteral("CFBundleShortVersionString"));
    return version.typeId() == QMetaType::QString ? version.toString() : QStringLiteral("?");
}

} // namespace

int runAgent(const QStringList& arguments)
{
    const SystemRoot root = SystemRoot::fromEnvironment();
    auto notifications = std::make_shared<DBusNotificationCenter>(root);
    const Hardware hardware = Hardware::live(root, notifications);

    const AgentMode mode = agentMode(arguments);
    if (mode == AgentMode::diagnostics) {
        printJSON(DiagnosticsReport::capture(hardware, versionText(), root).encoded());
        return 0;
    }
    if (mode == AgentMode::reading) {
        printJSON(HardwareSnapshot::capture(hardware, 8, root).encoded());
        return 0;
    }

    std::optional<SharedContainer> container;
    try {
        container = SharedContainer::current();
    } catch (const std::exception& error) {
        fail(QStringLiteral("No shared container: ") + QString::fromUtf8(error.what()));
    }

    if (mode == AgentMode::check) {
        const SettingsStore settings(*container, *notifications);
        printJSON(checkDocument(Identity::appGroup(Bundle::main()).value_or(QString()), container->root(),
                                QFileInfo::exists(settings.file()), settings.load().language));
        return 0;
    }

    if (!IOKitBatterySource(root).isPresent()) {
        // Staying alive keeps the service manager from starting the agent
        // again and again on a machine that has nothing to record.
        qCInfo(log(), "No battery: nothing to record");
        for (;;)
            sleepOnBootClock(86400);
    }

    std::shared_ptr<BatteryStore> store;
    try {
        store = BatteryStore::open(container->database());
    } catch (const std::exception& error) {
        fail(QStringLiteral("Cannot open the database: ") + QString::fromUtf8(error.what()));
    }

    try {
        if (const auto summary = LegacyImport::runOnce(LegacyImport::defaultFolder(QDir::homePath()), *store,
                                                        systemClockSeconds()))
            qCInfo(log(),
                   "Imported the old tracker's history: readings %lld, sessions %lld, appSamples %lld, "
                   "powerEvents %lld, healthChecks %lld",
                   static_cast<long long>(summary->readings), static_cast<long long>(summary->sessions),
                   static_cast<long long>(summary->appSamples), static_cast<long long>(summary->powerEvents),
                   static_cast<long long>(summary->healthChecks));
    } catch (const std::exception& error) {
        qCCritical(log(), "Old tracker import failed: %s", error.what());
    }

    const QString ownExecutable = QCoreApplication::applicationFilePath();
    const AppMessenger messenger(ownExecutable.isEmpty() ? std::nullopt : std::optional(ownExecutable),
                                 std::make_shared<SessionWorkspace>(), notifications);
    const auto chargeLimit = root.isMac()
        ? std::shared_ptr<const ChargeLimitSource>(std::make_shared<PowerdChargeLimit>(root))
        : std::make_shared<PowerSupplyChargeLimit>(root);
    Publisher publisher(store, *container, messenger, chargeLimit, notifications,
                        systemClockSeconds);

    const SettingsStore settings(*container, *notifications);
    const ProgramTelemetry telemetry = ProgramTelemetry::start(*container, QStringLiteral("agent"), false, settings, root);
    // The system's crash files: first 90 seconds after start, then 3 hours
    // after each scan ended.
    BootClockTimer crashFiles;
    QObject::connect(&crashFiles, &BootClockTimer::fired, [&] {
        telemetry.crashReports->collectCrashFilesInBackground(CrashReports::crashFileFolder(QDir::homePath()),
                                                              &crashFiles, [&crashFiles] { crashFiles.startAfter(10800); });
    });
    crashFiles.startAfter(90);
    UpdateCheck updates(store, *container, messenger, settings,
                        {std::make_shared<SessionWorkspace>(), telemetry.analytics, HttpsClient(LogCategory::updates),
                         root});

    Watchdog watchdog;

    // Only the recorder samples processes once a minute; the command-line
    // modes keep the plain facade.
    Hardware recording = hardware;
    recording.processes = std::make_shared<MinuteProcessSampler>(root);
    Recorder recorder(recording, store, QTimeZone::systemTimeZone());
    ReadingScheduler scheduler([&recorder](double at, const Recorder::Saved& saved) { return recorder.record(at, saved); },
                               watchdog, [&publisher](const Recorder::Outcome& outcome) { publisher.publish(outcome); },
                               [&publisher](const Recorder::Outcome& outcome) { publisher.refresh(outcome); },
                               systemClockSeconds);
    // The live feed reads the plain facade: its own stream samples processes
    // as often as the dashboard asks, apart from the recorder's minute sampler.
    LiveFeed live(hardware, container->liveActivity());

    // A Mac announces its power changes as notifications; a Linux machine
    // through the kernel's device events and the login manager.
    std::shared_ptr<NotificationCenter> powerCenter = notifications;
    if (!root.isMac())
        powerCenter = std::make_shared<LinuxPowerNotificationCenter>(notifications, QDBusConnection::systemBus());
    QObject notificationQueue;
    notificationQueue.setObjectName(Identity::agentBundleID + QStringLiteral(".notifications"));
    QThread notificationThread;
    notificationQueue.moveToThread(&notificationThread);
    notificationThread.start();
    const SystemNotifications powerChanges(powerCenter, SystemNotifications::power,
                                           DispatchQueue::onThreadOf(&notificationQueue),
                                           [&scheduler] { scheduler.request(); });
    const auto refresh = observe(Signal::refresh, *notifications, DispatchQueue::global(),
                                 [&scheduler] { scheduler.request(); });
    const auto liveRequests = observe(Signal::live, *notifications, DispatchQueue::global(),
                                      [&live] { live.requested(systemClockSeconds()); });

    qCInfo(log(), "Agent started, database %s", qUtf8Printable(container->database()));
    scheduler.startTimer();

    // An update installs a new file in place of the running one: end then, so
    // the service manager starts the new agent.
    const QString executable = QCoreApplication::applicationFilePath().isEmpty()
                                   ? arguments.value(0)
                                   : QCoreApplication::applicationFilePath();
    const std::optional<ino_t> startedFrom = inodeOf(executable);
    BootClockTimer mainLoop;
    // The next minute is counted from the end of each check.
    const auto checkForUpdates = [&] {
        updates.runIfDueInBackground(systemClockSeconds(), &mainLoop, [&mainLoop] { mainLoop.startAfter(60); });
    };
    QObject::connect(&mainLoop, &BootClockTimer::fired, [&] {
        if (inodeOf(executable) != startedFrom) {
            qCInfo(log(), "Agent replaced on disk: quitting so launchd starts the new one");
            QCoreApplication::exit(0);
            return;
        }
        checkForUpdates();
    });
    checkForUpdates();
    const int status = QCoreApplication::exec();
    notificationThread.quit();
    notificationThread.wait();
    return status;
}

} // namespace quillmere
