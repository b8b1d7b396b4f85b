#include "AgentProgram.h"
#include "AgentLog.h"

#include "AgentCommandLine.h"
#include "AgentLock.h"
#include "AppMessenger.h"
#include "HeapTrimmer.h"
#include "HistoryFile.h"
#include "Publisher.h"
#include "StartupPages.h"

#include "Platform/BootClock/BootClock.h"
#include "Platform/BootClock/BootClockBeat.h"
#include "Platform/Bundle/Bundle.h"
#include "Platform/Notify/DBusNotificationCenter.h"
#include "Platform/Notify/PowerNotificationNames.h"
#include "Platform/ProcessCounters/ProcessCounters.h"
#include "Platform/SystemRoot/SystemTimeZone.h"
#include "Platform/Workspace/SessionWorkspace.h"
#include "QuillmereCore/AlertOutbox.h"
#include "QuillmereCore/AtomicFile.h"
#include "QuillmereCore/Identity.h"
#include "QuillmereCore/Logger.h"
#include "QuillmereCore/SettingsStore.h"
#include "QuillmereCore/SharedContainer.h"
#include "QuillmereHardware/DiagnosticsReport.h"
#include "QuillmereHardware/Hardware.h"
#include "QuillmereHardware/HardwareSnapshot.h"
#include "QuillmereHardware/IOKitBatterySource.h"
#include "QuillmereHardware/LinuxPowerLog.h"
#include "QuillmereHardware/MinuteProcessSampler.h"
#include "QuillmereHardware/ProcMinuteSampler.h"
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

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <memory>
#include <vector>

namespace quillmere {

namespace {

void printJSON(const QByteArray& document)
{
    std::fwrite(document.constData(), 1, std::size_t(document.size()), stdout);
    std::fflush(stdout);
}

[[noreturn]] void fail(const QString& message, int status = 1)
{
    qCCritical(agentLog(), "%s", qUtf8Printable(message));
    std::fprintf(stderr, "QuillmereAgent: %s\n", qUtf8Printable(message));
    std::exit(status);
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

// The name a temporary file of an interrupted write is made from: every file
// the programs write whole into the container.
const QStringList containerFiles = {QStringLiteral("*.json"), QStringLiteral("install-id"), QStringLiteral("timeline"),
                                    QStringLiteral("files-read-until")};
// A write still in flight in another program is younger than this.
constexpr double leftoverAge = 60;

// How often and how long apart start-up tries a database that is locked or
// unreadable for now, before it ends and leaves the next try to the service.
constexpr int openAttempts = 6;
constexpr double openRetrySeconds = 10;

// Takes the one agent's place in the container, or ends the process: a
// second agent would record every reading twice.
std::unique_ptr<AgentLock> lockContainer(const SharedContainer& container)
{
    try {
        AtomicFile::makeFolder(container.root());
    } catch (const FileWriteError& error) {
        fail(QStringLiteral("The shared container cannot be written: ") + QString::fromUtf8(error.what()));
    }
    auto lock = std::make_unique<AgentLock>(container.root() + QStringLiteral("/agent.lock"));
    switch (lock->state()) {
    case AgentLock::State::held:
        break;
    case AgentLock::State::unwritable:
        fail(QStringLiteral("The shared container cannot be written: ") + container.root() + QStringLiteral(": ")
             + lock->error());
    case AgentLock::State::heldElsewhere: {
        const auto holder = lock->holder();
        fail(QStringLiteral("Another agent already records into ") + container.root()
                 + (holder ? QStringLiteral(" (process ") + QString::number(*holder) + QLatin1Char(')') : QString())
                 + QStringLiteral(": quitting"),
             AgentLock::heldElsewhereStatus);
    }
    }
    return lock;
}

// Opens the history. A damaged file is moved aside and a new history begun
// (kept gives where the old one went); a file locked or unreadable for now is
// tried again, never replaced; a read-only file or a full disk end the start.
std::shared_ptr<BatteryStore> openHistory(const QString& path, std::optional<QString>& kept)
{
    const QString folder = QFileInfo(path).absolutePath();
    for (int attempt = 1;; ++attempt) {
        std::optional<DatabaseError> failure;
        try {
            auto store = BatteryStore::open(path);
            if (store->database().isReadOnly())
                fail(QStringLiteral("Cannot open the database: ") + path
                     + QStringLiteral(" can only be read; recording needs to write it"));
            return store;
        } catch (const DatabaseError& error) {
            failure = error;
        } catch (const FileWriteError& error) {
            fail(QStringLiteral("Cannot open the database: ") + QString::fromUtf8(error.what()));
        }
        HistoryFile::Fault fault = HistoryFile::fault(*failure, folder);
        if (fault == HistoryFile::Fault::damaged) {
            try {
                if (HistoryFile::isDamaged(path)) {
                    try {
                        kept = HistoryFile::moveAside(path, systemClockSeconds());
                    } catch (const std::runtime_error& error) {
                        fail(QStringLiteral("The database is damaged and ") + QString::fromUtf8(error.what()));
                    }
                    qCCritical(agentLog(), "The database was damaged (%s): kept at %s, starting a new history",
                               qUtf8Printable(failure->message()), qUtf8Printable(*kept));
                    continue;
                }
                fault = HistoryFile::Fault::other;
            } catch (const DatabaseError& error) {
                fault = HistoryFile::fault(error, folder);
                failure = error;
            }
        }
        switch (fault) {
        case HistoryFile::Fault::readOnly:
            fail(QStringLiteral("Cannot open the database: ") + path + QStringLiteral(" cannot be written: ")
                 + failure->message());
        case HistoryFile::Fault::diskFull:
            fail(QStringLiteral("Cannot open the database: the disk is full (")
                 + QString::number(HistoryFile::freeBytes(folder).value_or(0)) + QStringLiteral(" bytes left for ")
                 + folder + QStringLiteral(")"));
        case HistoryFile::Fault::passing:
        case HistoryFile::Fault::damaged:
            if (attempt < openAttempts) {
                qCWarning(agentLog(), "Cannot open the database yet: %s; trying again in %lld s",
                          qUtf8Printable(failure->message()), static_cast<long long>(openRetrySeconds));
                sleepOnBootClock(openRetrySeconds);
                continue;
            }
            break;
        case HistoryFile::Fault::other:
            break;
        }
        fail(QStringLiteral("Cannot open the database: ") + failure->message());
    }
}

// Starts this program anew in this process, with the same arguments.
[[noreturn]] void restartOwnProgram()
{
    const QStringList arguments = QCoreApplication::arguments();
    const QByteArray program = QFile::encodeName(QCoreApplication::applicationFilePath());
    std::vector<QByteArray> encoded;
    for (const QString& argument : arguments)
        encoded.push_back(QFile::encodeName(argument));
    std::vector<char*> argv;
    for (QByteArray& argument : encoded)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    ::execv(program.constData(), argv.data());
    // The service starts the agent again after this exit.
    qCCritical(agentLog(), "Cannot start the agent again: %s", std::strerror(errno));
    std::_Exit(0);
}

// A step failed on a damaged file: when the check confirms it, the file goes
// aside with its journals, the user is told, and the agent starts over. A
// check that cannot run now (a lock) leaves everything for the next step.
void setAsideDamagedHistory(BatteryStore& store, const QString& path,
                            const std::function<void(const QString&)>& announce)
{
    try {
        if (!HistoryFile::isDamaged(store.database())) {
            qCWarning(agentLog(), "The database reported damage but passes its check");
            return;
        }
    } catch (const DatabaseError& error) {
        qCWarning(agentLog(), "The database could not be checked now: %s", error.what());
        return;
    }
    QString kept;
    try {
        kept = HistoryFile::moveAside(path, systemClockSeconds());
    } catch (const std::runtime_error& error) {
        qCCritical(agentLog(), "The database is damaged and %s", error.what());
        return;
    }
    qCCritical(agentLog(), "The database was damaged: kept at %s, starting again with a new history", qUtf8Printable(kept));
    announce(kept);
    restartOwnProgram();
}

QString versionText()
{
    const QVariant version = Bundle::main().objectForInfoDictionaryKey(QStringLiteral("CFBundleShortVersionString"));
    return version.typeId() == QMetaType::QString ? version.toString() : QStringLiteral("?");
}

// The process sample keeps files open for the next minute, up to a share of
// the soft open-file limit; the usual desktop soft limit of 1024 would leave
// most processes to be opened anew each minute. The hard limit is the agent's
// to use, and it waits with poll, never select, so a higher soft limit is
// safe. Raised before the sampler is made, which reads the limit once.
void raiseOpenFilesLimit()
{
    rlimit limit {};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) {
        qCWarning(agentLog(), "Open-file limit unknown: %s", std::strerror(errno));
        return;
    }
    const auto wanted = static_cast<rlim_t>(ProcessCounters::openFilesWanted());
    const rlim_t target = limit.rlim_max == RLIM_INFINITY ? wanted : std::min(limit.rlim_max, wanted);
    if (limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur >= target)
        return;
    limit.rlim_cur = target;
    if (::setrlimit(RLIMIT_NOFILE, &limit) != 0)
        qCWarning(agentLog(), "Could not raise the open-file limit: %s", std::strerror(errno));
}

} // namespace

int runAgent(const QStringList& arguments)
{
    raiseOpenFilesLimit();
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
        qCInfo(agentLog(), "No battery: nothing to record");
        for (;;)
            sleepOnBootClock(86400);
    }

    const std::unique_ptr<AgentLock> lock = lockContainer(*container);
    for (const QString& leftover :
         AtomicFile::removeLeftovers(container->root(), containerFiles, systemClockSeconds() - leftoverAge))
        qCInfo(agentLog(), "Removed %s, left by a write that was cut short", qUtf8Printable(leftover));

    const QString ownExecutable = QCoreApplication::applicationFilePath();
    const AppMessenger messenger(ownExecutable.isEmpty() ? std::nullopt : std::optional(ownExecutable),
                                 std::make_shared<SessionWorkspace>(), notifications);
    const SettingsStore settings(*container, *notifications);
    // Tells the user where a damaged history was kept; nothing of it is lost.
    const auto announceKept = [&](const QString& kept) {
        try {
            AlertOutbox(*container).post(HistoryFile::damagedAlert(settings.load().language, kept));
            messenger.send(Signal::alerts);
        } catch (const FileWriteError& error) {
            qCCritical(agentLog(), "Alert not posted: %s", error.what());
        }
    };

    std::optional<QString> kept;
    const std::shared_ptr<BatteryStore> store = openHistory(container->database(), kept);
    if (kept)
        announceKept(*kept);
    // A step waits out another program's long write rather than losing its reading.
    store->database().setBusyTimeout(ReadingScheduler::writeWait);
    // Keep the write-ahead log small: on a nearly full disk a grown log would
    // take the last room, and a step that fails for room costs one reading,
    // not the history.
    try {
        store->database().execute("PRAGMA wal_autocheckpoint = 100; PRAGMA journal_size_limit = 1048576");
    } catch (const DatabaseError& error) {
        qCWarning(agentLog(), "The write-ahead log keeps its default size: %s", error.what());
    }
    // A step reads a few dozen pages of the history, most of them the same
    // each minute. SQLite's default cache of 2 MB would keep, all day, every
    // page that the start and the first steps read: 128 KB holds a step's own.
    try {
        store->database().execute("PRAGMA cache_size = -128");
    } catch (const DatabaseError& error) {
        qCWarning(agentLog(), "The database keeps its default page cache: %s", error.what());
    }

    try {
        if (const auto summary = LegacyImport::runOnce(LegacyImport::defaultFolder(QDir::homePath()), *store,
                                                        systemClockSeconds()))
            qCInfo(agentLog(),
                   "Imported the old tracker's history: readings %lld, sessions %lld, appSamples %lld, "
                   "powerEvents %lld, healthChecks %lld",
                   static_cast<long long>(summary->readings), static_cast<long long>(summary->sessions),
                   static_cast<long long>(summary->appSamples), static_cast<long long>(summary->powerEvents),
                   static_cast<long long>(summary->healthChecks));
    } catch (const std::exception& error) {
        qCCritical(agentLog(), "Old tracker import failed: %s", error.what());
    }

    const auto chargeLimit = root.isMac()
        ? std::shared_ptr<const ChargeLimitSource>(std::make_shared<PowerdChargeLimit>(root))
        : std::make_shared<PowerSupplyChargeLimit>(root);
    // The zone is kept between snapshots until what names it changes.
    Publisher publisher(store, *container, messenger, chargeLimit, notifications, systemClockSeconds,
                        [zone = std::make_shared<SystemTimeZone>()] { return zone->current(); });

    // The readings' minute, kept by the scheduler: the agent's other
    // once-a-minute timers (the watchdog, the diagnostics' ping, the main
    // loop) fire at its times, so that the machine wakes once a minute for
    // all of them.
    const auto beat = std::make_shared<BootClockBeat>(ReadingTiming {}.intervalSeconds);
    const ProgramTelemetry telemetry =
        ProgramTelemetry::start(*container, QStringLiteral("agent"), false, settings, root, beat);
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

    Watchdog watchdog(Watchdog::systemUptime, {}, Watchdog::checkIntervalMs, beat);

    // Only the recorder samples processes once a minute; the command-line
    // modes keep the plain facade. Linux counts every process's time and
    // wake-ups from its start, so each sweep's one reading of /proc covers
    // the minute since the last: no stream of its own between sweeps.
    Hardware recording = hardware;
    recording.processes = root.isMac() ? std::shared_ptr<ProcessActivitySource>(std::make_shared<MinuteProcessSampler>(root))
                                       : std::make_shared<ProcMinuteSampler>(root);
    // A Linux machine's sleeps come first from the agent's own record, which
    // needs no right to read the system's journal.
    std::shared_ptr<SleepRecord> sleepRecord;
    if (!root.isMac()) {
        sleepRecord = std::make_shared<SleepRecord>(QDBusConnection::systemBus(), hardware.battery,
                                                    SleepRecord::Clocks::live(root));
        if (!sleepRecord->isWatching())
            qCWarning(agentLog(), "The login manager cannot be watched: sleeps come only from the system journal");
        recording.powerLog = std::make_shared<LinuxPowerLog>(sleepRecord, std::make_shared<JournalPowerLog>(Command(root)));
    }
    Recorder recorder(recording, store, QTimeZone::systemTimeZone());
    // A file that turns out damaged while recording is moved aside too, and
    // the agent starts again from its own program on a new history.
    const auto recordStep = [&](double at, const Recorder::Saved& saved) {
        try {
            return recorder.record(at, saved);
        } catch (const DatabaseError& error) {
            if (HistoryFile::fault(error, QFileInfo(container->database()).absolutePath())
                == HistoryFile::Fault::damaged)
                setAsideDamagedHistory(*store, container->database(), announceKept);
            throw;
        }
    };
    // A step's queries and snapshot leave freed memory behind, most of it
    // taken again by the next step; what grows past the bound goes back.
    HeapTrimmer heap;
    // What loading and starting read of the program and its libraries goes
    // back once the first step has run; what the steps read returns with
    // the next one.
    StartupPages startupPages;
    ReadingScheduler scheduler(recordStep,
                               watchdog, [&publisher](const Recorder::Outcome& outcome) { publisher.publish(outcome); },
                               [&publisher, &heap, &startupPages](const Recorder::Outcome& outcome) {
                                   publisher.refresh(outcome);
                                   heap.afterStep();
                                   startupPages.afterStep();
                               },
                               systemClockSeconds, {}, beat);
    // The live feed reads the plain facade: its own stream samples processes
    // as often as the dashboard asks, apart from the recorder's minute sampler.
    LiveFeed live(hardware, container->liveActivity());

    // A Mac announces its power changes as notifications; a Linux machine
    // through the kernel's device events and the login manager.
    std::shared_ptr<NotificationCenter> powerCenter = notifications;
    QStringList powerNames = SystemNotifications::power;
    if (!root.isMac()) {
        powerCenter = std::make_shared<LinuxPowerNotificationCenter>(notifications, QDBusConnection::systemBus());
        // Sleep and wake come only from the login manager, which the sleep
        // record could not watch (said above): nothing would announce them.
        // The scheduler's tick, on the boot clock, still fires on waking.
        if (!sleepRecord->isWatching())
            powerNames.removeAll(QString::fromLatin1(PowerNotificationNames::systemPowerState));
    }
    QObject notificationQueue;
    notificationQueue.setObjectName(Identity::agentBundleID + QStringLiteral(".notifications"));
    QThread notificationThread;
    notificationQueue.moveToThread(&notificationThread);
    notificationThread.start();
    const SystemNotifications powerChanges(powerCenter, powerNames,
                                           DispatchQueue::onThreadOf(&notificationQueue),
                                           [&scheduler] { scheduler.request(); });
    const auto refresh = observe(Signal::refresh, *notifications, DispatchQueue::global(),
                                 [&scheduler] { scheduler.request(); });
    const auto liveRequests = observe(Signal::live, *notifications, DispatchQueue::global(),
                                      [&live] { live.requested(systemClockSeconds()); });

    if (!refresh->token() || !liveRequests->token())
        qCCritical(agentLog(), "No session bus: the application's \"refresh\" and \"live\" signals cannot reach the agent");

    qCInfo(agentLog(), "Agent started, database %s", qUtf8Printable(container->database()));
    scheduler.startTimer();

    // An update installs a new file in place of the running one: end then, so
    // the service manager starts the new agent.
    const QString executable = QCoreApplication::applicationFilePath().isEmpty()
                                   ? arguments.value(0)
                                   : QCoreApplication::applicationFilePath();
    const std::optional<ino_t> startedFrom = inodeOf(executable);
    BootClockTimer mainLoop;
    // The next check is on the beat after the end of each.
    const auto checkForUpdates = [&] {
        updates.runIfDueInBackground(systemClockSeconds(), &mainLoop,
                                     [&mainLoop, &beat] { mainLoop.startOnBeat(*beat); });
    };
    QObject::connect(&mainLoop, &BootClockTimer::fired, [&] {
        if (inodeOf(executable) != startedFrom) {
            qCInfo(agentLog(), "Agent replaced on disk: quitting so launchd starts the new one");
            QCoreApplication::exit(0);
            return;
        }
        checkForUpdates();
    });
    checkForUpdates();
    const int status = QCoreApplication::exec();
    // The agent ends here only to be started anew: without waiting for an
    // upload or a transfer still running (each may take minutes), whose
    // reports stay in the outbox for the next agent.
    std::fflush(nullptr);
    std::_Exit(status);
}

} // namespace quillmere
