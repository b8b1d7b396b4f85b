/*
 * Fetches the update feed on a worker thread, reports what each check found to the delegate and,
 * for user and background checks, shows it in the updater's window. It also installs an offered
 * release through UpdateInstaller and relaunches. inBackground posts a job to m_worker, which
 * lives on m_thread, and queues the job's result back to the main thread, so m_busy, m_offered,
 * m_prepared and m_userWaits are only touched there. Calls go in order: start() must come before
 * any check, check sets m_busy to checking and checked clears it, and prepareThenOffer and install
 * hold it at installing until their results arrive. The window is made on first use, and its
 * Install button calls install.
 */
#include "Updater.h"
#include "AppLog.h"

#include "UpdateSignature.h"
#include "UpdateWindow.h"

#include "Platform/Bundle/Bundle.h"
#include "QuillmereCore/Identity.h"
#include "QuillmereCore/SystemClock.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>

#include <algorithm>
#include <cmath>
#include <utility>

namespace quillmere {

// The relaunch hands this process's id to relaunchAfterExit and then quits the event loop, so the
// waiting shell sees this process end and only then starts the new executable.
Updater::Setup Updater::forMainBundle(std::function<Language()> language)
{
    const Bundle bundle = Bundle::main();
    Setup setup;
    setup.bundlePath = bundle.bundlePath();
    // The transfer tool beside the running program, the system's authorities.
    setup.defaults = UserDefaults::forBundleIdentifier(Identity::bundleID);
    setup.language = std::move(language);
    setup.relaunch = [](const QString& executable) {
        relaunchAfterExit(executable, QCoreApplication::applicationPid());
        QCoreApplication::quit();
    };
    setup.now = systemClockSeconds;
    return setup;
}

// Set-up happens in this order: the clock is filled in, the worker is moved to the thread, and
// then the thread starts, so inBackground can post work as soon as the updater exists.
Updater::Updater(Setup setup, UpdaterDelegate* delegate, QObject* parent)
    : QObject(parent)
    , m_setup(std::move(setup))
    , m_delegate(delegate)
    , m_worker(std::make_unique<QObject>())
{
    // check() calls now() without testing it, so a Setup left without a clock gets the system
    // clock here.
    if (!m_setup.now)
        m_setup.now = systemClockSeconds;
    m_thread.setObjectName(QStringLiteral("Updater"));
    m_worker->moveToThread(&m_thread);
    m_thread.start();
}

// Quitting and then waiting here means the thread has ended before any member is destroyed,
// m_worker included, so no job is still running on the worker by then.
Updater::~Updater()
{
    m_thread.quit();
    m_thread.wait();
}

// The "sh" argument fills $0, so the pid is $1 and the executable is $2. kill -0 sends no signal
// and only tests whether the process still exists; the loop checks this every 0.2 s, then exec
// replaces the shell with the new program.
void Updater::relaunchAfterExit(const QString& executable, qint64 pid)
{
    // The new application waits for this one to end, so that it, not this
    // one, holds the application's name on the session bus. Both values
    // reach the shell as arguments, never as part of its script.
    const bool started = QProcess::startDetached(
        QStringLiteral("/bin/sh"),
        {QStringLiteral("-c"), QStringLiteral("while kill -0 \"$1\" 2>/dev/null; do sleep 0.2; done; exec \"$2\""),
         QStringLiteral("sh"), QString::number(pid), executable});
    // A failed start is only logged; the relaunch in forMainBundle still quits the application
    // afterwards.
    if (!started)
        qCCritical(appLog(), "Update: the new application could not be started: %s", qUtf8Printable(executable));
}

// work runs on the worker thread, where jobs run one at a time in the order they were posted. It
// must not touch the updater's members, which is why each caller captures copies. Its result is
// moved into done, which runs on the main thread.
template <typename Work, typename Done>
void Updater::inBackground(Work work, Done done)
{
    QMetaObject::invokeMethod(m_worker.get(), [this, work = std::move(work), done = std::move(done)]() mutable {
        auto result = work();
        // Dropped by Qt when the updater is gone by then.
        QMetaObject::invokeMethod(
            this, [done = std::move(done), result = std::move(result)]() mutable { done(std::move(result)); },
            Qt::QueuedConnection);
    });
}

// m_started is set even when no feed is found, so later checks report the missing feed rather than
// a stopped updater. A missing feed is only logged here.
void Updater::start()
{
    m_started = true;
    if (!feed())
        qCWarning(appLog(), "Update: no update feed in %s", qUtf8Printable(feedSource(m_setup.bundlePath)));
}

// The feed is read again from the Info.plist and the stored environment on every call, so
// canCheckForUpdates reflects the bundle as it is now.
std::optional<UpdateFeed> Updater::feed() const
{
    return UpdateFeed::inInfo(Bundle(m_setup.bundlePath).infoDictionary(), m_setup.environment);
}

// Where a missing feed was looked for: the variable when it is set, even
// empty, since it then stands in for the Info.plist's address; else info.
QString Updater::feedSource(const QString& info) const
{
    return m_setup.environment.contains(UpdateFeed::addressVariable)
        ? QStringLiteral("the environment variable ") + UpdateFeed::addressVariable
        : info;
}

bool Updater::canCheckForUpdates() const
{
    return m_started && m_busy == Busy::no && feed().has_value();
}

void Updater::checkForUpdatesInBackground()
{
    check(Kind::background);
}

void Updater::checkForUpdateInformation()
{
    check(Kind::information);
}

// During an install, the window is only brought forward and keeps showing the install's progress;
// it does not switch to "checking".
void Updater::checkForUpdates()
{
    if (m_busy == Busy::installing) {
        shownWindow();
        return;
    }
    shownWindow().showChecking(m_setup.language());
    // A check under way answers the user too.
    if (m_busy == Busy::checking) {
        // The check already running is not started again; checked() treats its result as the
        // user's.
        m_userWaits = true;
        return;
    }
    check(Kind::user);
}

bool Updater::automaticallyDownloadsUpdates() const
{
    return m_setup.defaults.boolean(automaticDownloadsKey);
}

void Updater::setAutomaticallyDownloadsUpdates(bool on)
{
    if (!m_setup.defaults.setBoolean(automaticDownloadsKey, on))
        qCCritical(appLog(), "Update: the automatic download switch was not saved in %s",
                   qUtf8Printable(m_setup.defaults.file()));
}

// The time is stored as a double in seconds and turned into whole milliseconds, rounded: 12.3456 s
// gives 12346 ms.
std::optional<QDateTime> Updater::lastUpdateCheckDate() const
{
    const auto seconds = m_setup.defaults.number(lastCheckKey);
    if (!seconds)
        return std::nullopt;
    return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(std::llround(*seconds * 1000)));
}

void Updater::check(Kind kind)
{
    if (!canCheckForUpdates()) {
        // The reason is chosen in this order: not started, then busy, then no feed.
        const QString why = !m_started ? QStringLiteral("The updater has not started")
            : m_busy != Busy::no       ? QStringLiteral("Another check or an update is under way")
                                       : QStringLiteral("No update feed in ")
                    + feedSource(QStringLiteral("the application's Info.plist"));
        qCInfo(appLog(), "Update check not started: %s", qUtf8Printable(why));
        // A refused check is shown only when the user asked and nothing is under way; background
        // and information checks only log it.
        if (kind == Kind::user && m_busy == Busy::no)
            shownWindow().showFailure(m_setup.language(), QStringLiteral("update.checkFailed"), why);
        return;
    }
    const UpdateFeed found = *feed();
    m_busy = Busy::checking;
    // The time is saved before the fetch, so it records the last attempt, not the last success. A
    // failure to save it is only logged.
    if (!m_setup.defaults.setNumber(lastCheckKey, m_setup.now()))
        qCWarning(appLog(), "Update: the time of the check was not saved in %s", qUtf8Printable(m_setup.defaults.file()));
    // The feed is small: a fetch that drags on would hold the application's
    // quit, which waits for it.
    TransferSetup transfer = m_setup.transfer;
    // The transfer's deadline is capped, never raised: a set-up deadline of 300 s becomes 60,
    // while one of 30 stays 30.
    transfer.deadlineSeconds = std::min(transfer.deadlineSeconds, feedDeadlineSeconds);
    inBackground(
        [found, transfer] {
            HttpsRequest request;
            request.url = found.url;
            request.timeoutSeconds = feedTimeoutSeconds;
            request.largestAnswer = AppcastRelease::largestFeed;
            request.headers = {{"User-Agent", QStringLiteral("Quillmere/") + found.build}};
            Found outcome;
            try {
                const HttpsAnswer answer = HttpsClient(LogCategory::updates, transfer).send(request);
                // Any status but 200 counts as a failure, 304 included.
                if (answer.status != 200) {
                    outcome.error = QStringLiteral("The update feed answered ") + QString::number(answer.status);
                    return outcome;
                }
                // When a readable release is found but is not newer than the running build, both
                // newer and error stay empty, which checked() reads as up to date.
                const auto item = AppcastItem::newest(answer.body);
                if (!item)
                    outcome.error = QStringLiteral("The update feed holds no release that can be read");
                else if (item->release.isNewer(found.build))
                    outcome.newer = item;
            } catch (const TransferError& error) {
                outcome.error = QString::fromUtf8(error.what());
            }
            return outcome;
        },
        [this, kind](Found outcome) { checked(kind, outcome); });
}

// m_busy is cleared first, so that the delegate and the window can start new work straight away.
// Each check gets exactly one delegate call.
void Updater::checked(Kind kind, const Found& found)
{
    m_busy = Busy::no;
    // A user who asked during this check turns it into a user check, once; the flag is reset here.
    if (std::exchange(m_userWaits, false))
        kind = Kind::user;
    const Language language = m_setup.language();
    if (found.error) {
        qCInfo(appLog(), "Update check failed: %s", qUtf8Printable(*found.error));
        m_delegate->didAbortWithError(*found.error);
        if (kind == Kind::user)
            shownWindow().showFailure(language, QStringLiteral("update.checkFailed"), *found.error);
    } else if (!found.newer) {
        m_delegate->didNotFindUpdate();
        if (kind == Kind::user)
            shownWindow().showUpToDate(language);
    } else {
        m_delegate->didFindValidUpdate(*found.newer);
        // Only a background check with automatic downloads on and a bundle the user can write gets
        // the archive downloaded ahead of time. prepareThenOffer emits checkFinished itself once
        // that is done, which is why this branch returns early.
        if (kind == Kind::background && automaticallyDownloadsUpdates()
            && UpdateInstaller::isUsersToWrite(m_setup.bundlePath)) {
            prepareThenOffer(*found.newer);
            return;
        }
        // An information check only tells the delegate and shows no window.
        if (kind != Kind::information)
            offer(*found.newer);
    }
    emit checkFinished();
}

void Updater::prepareThenOffer(const AppcastItem& item)
{
    // The archive is fetched and checked first, so that the offer's Install
    // only swaps it in; should that fail, the offer is made all the same.
    m_busy = Busy::installing;
    // The installer is copied into the job, so the worker thread never reads m_setup.
    const UpdateInstaller ready = installer();
    inBackground(
        [ready, item]() -> std::shared_ptr<UpdateInstaller::Prepared> {
            try {
                return ready.prepare(item);
            } catch (const UpdateInstallError& error) {
                qCWarning(appLog(), "Update: automatic download failed: %s", error.what());
                return nullptr;
            }
        },
        [this, item](std::shared_ptr<UpdateInstaller::Prepared> prepared) {
            // offer() runs before m_prepared is set, because offer() clears m_prepared whenever a
            // different build was offered before. Setting it afterwards keeps the download for
            // this item. A failed download leaves it null.
            m_busy = Busy::no;
            offer(item);
            m_prepared = std::move(prepared);
            emit checkFinished();
        });
}

void Updater::offer(const AppcastItem& item)
{
    // A prepared download is kept only while the same build is offered again. For example, an
    // offer of build 120 followed by one of 121 drops it.
    if (!m_offered || m_offered->release.build != item.release.build)
        m_prepared.reset();
    m_offered = item;
    shownWindow().showOffer(m_setup.language(), item);
}

// The public key is read from the bundle's Info.plist each time an installer is made.
UpdateInstaller Updater::installer() const
{
    return UpdateInstaller({m_setup.bundlePath,
                            Bundle(m_setup.bundlePath).objectForInfoDictionaryKey(UpdateSignature::publicKeyInfoKey).toString(),
                            m_setup.transfer, m_setup.tar});
}

void Updater::install()
{
    // Install is ignored when nothing is offered or work is under way, for example a second press
    // while a download runs.
    if (!m_offered || m_busy != Busy::no)
        return;
    const Language language = m_setup.language();
    // A bundle the user cannot write gets the release page straight away, and no background work
    // is started.
    if (!UpdateInstaller::isUsersToWrite(m_setup.bundlePath)) {
        qCInfo(appLog(), "Update: %s is not the user's to change; offering the release page",
               qUtf8Printable(m_setup.bundlePath));
        shownWindow().showReleasePage(language, m_offered->page);
        emit installFinished();
        return;
    }
    m_busy = Busy::installing;
    shownWindow().showInstalling(language);
    const UpdateInstaller doing = installer();
    const AppcastItem item = *m_offered;
    inBackground(
        [doing, item, prepared = std::move(m_prepared)]() mutable -> std::optional<UpdateInstallError> {
            try {
                if (!prepared)
                    prepared = doing.prepare(item);
                doing.swapIn(*prepared);
            } catch (const UpdateInstallError& error) {
                return error;
            }
            return std::nullopt;
        },
        [this](std::optional<UpdateInstallError> error) { installed(error); });
}

void Updater::installed(const std::optional<UpdateInstallError>& error)
{
    m_busy = Busy::no;
    const Language language = m_setup.language();
    if (error) {
        qCCritical(appLog(), "Update not installed: %s", error->what());
        m_delegate->didAbortWithError(QString::fromUtf8(error->what()));
        // A bundle found to be unwritable only at the swap also gets the release page; every other
        // failure shows its own text key and detail.
        if (error->reason() == UpdateInstallError::Reason::notUsersToWrite)
            shownWindow().showReleasePage(language, m_offered->page);
        else
            shownWindow().showFailure(language, error->textKey(), QString::fromUtf8(error->what()));
        emit installFinished();
        return;
    }
    qCInfo(appLog(), "Update %s installed; restarting", qUtf8Printable(m_offered->release.build));
    // The offer is cleared so that Install cannot run again for a release that is already in
    // place.
    m_offered.reset();
    shownWindow().showRestarting(language);
    // installFinished is emitted before the relaunch, because the relaunch set up by forMainBundle
    // quits the application.
    emit installFinished();
    if (m_setup.relaunch)
        m_setup.relaunch(Bundle(m_setup.bundlePath).executablePath());
}

UpdateWindow& Updater::shownWindow()
{
    // The window and its two connections are made once and then reused for every check and
    // install.
    if (!m_window) {
        m_window = std::make_unique<UpdateWindow>();
        connect(m_window.get(), &UpdateWindow::installRequested, this, &Updater::install);
        connect(m_window.get(), &UpdateWindow::releasePageRequested, this, [](const QUrl& page) {
            // Only a page of the web: the feed is outside text.
            if (!HttpsClient::isHttps(page) || !QDesktopServices::openUrl(page))
                qCWarning(appLog(), "Update: the release page %s was not opened", qUtf8Printable(page.toDisplayString()));
        });
    }
    // Every call shows, raises and activates the window, even when the caller only needs the
    // reference; checkForUpdates relies on this during an install.
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
    return *m_window;
}

} // namespace quillmere
