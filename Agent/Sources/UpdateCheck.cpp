/*
 * Runs the agent's daily update check. runIfDue reads the stored time of the last fetch, and an
 * in-memory note of a missing feed, to decide whether a fetch is due. When one is, it stores the
 * new fetch time, fetches the feed over HTTPS and announces a newer build through the alert
 * outbox. Every decision records a mutex-guarded quiet window. runIfDueInBackground checks that
 * window first, so most of the minute-by-minute calls end without waking the worker thread or
 * reading the database; the rest run on m_worker, which lives on the object's own thread.
 */
#include "UpdateCheck.h"

#include "Platform/Bundle/Bundle.h"
#include "Platform/ProcessInfo/ProcessInfo.h"
#include "Platform/Workspace/Workspace.h"
#include "QuillmereCore/AlertOutbox.h"
#include "QuillmereCore/AppcastRelease.h"
#include "QuillmereCore/Identity.h"
#include "QuillmereCore/Logger.h"
#include "QuillmereHardware/MacName.h"
#include "QuillmereStorage/BatteryStore.h"
#include "Telemetry/Completion.h"
#include "Telemetry/Telemetry.h"

#include <QProcessEnvironment>
#include <QSysInfo>
#include <QUrl>

#include <cmath>

namespace quillmere {
namespace {

const QLoggingCategory& updatesLog()
{
    return Logger::quillmere(LogCategory::updates);
}

std::optional<UpdateFeed> findFeed(const std::optional<QString>& app)
{
    if (!app)
        return std::nullopt;
    return UpdateFeed::inInfo(Bundle(*app).infoDictionary(), QProcessEnvironment::systemEnvironment());
}

bool isLineBreak(char32_t c)
{
    // Unicode's line-ending characters: LF, VT, FF, CR, NEL, and the line and paragraph
    // separators.
    return (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029;
}

Alert updateAlert(Language language, const QString& version)
{
    // The alert's text follows the language in the settings: this text for Language::arabic,
    // English for any other.
    if (language == Language::arabic)
        return {QStringLiteral("تحديث جديد لـ Quillmere"),
                QStringLiteral("الإصدار ") + version + QStringLiteral(" جاهز. افتح Quillmere لتثبيته."), std::nullopt};
    return {QStringLiteral("Quillmere update available"),
            QStringLiteral("Version ") + version + QStringLiteral(" is ready. Open Quillmere to install it."),
            std::nullopt};
}

} // namespace

UpdateCheck::UpdateCheck(std::shared_ptr<BatteryStore> store, SharedContainer container, AppMessenger messenger,
                         SettingsStore settings, Services services)
    : m_store(std::move(store))
    , m_container(std::move(container))
    , m_messenger(std::move(messenger))
    , m_settings(std::move(settings))
    , m_services(std::move(services))
    , m_worker(std::make_unique<QObject>())
{
    m_thread.setObjectName(QStringLiteral("UpdateCheck"));
    m_worker->moveToThread(&m_thread);
    m_thread.start();
}

UpdateCheck::~UpdateCheck()
{
    // quit() lets a check already running on the thread return, and wait() blocks until it has,
    // before the members it uses are destroyed.
    m_thread.quit();
    m_thread.wait();
}

QString UpdateCheck::userAgent(const QString& build, const QString& macName, const QString& system)
{
    // A line break is one character even when it is "\r\n": all of it goes.
    QString machine;
    // Works on UCS-4 code points, so a character outside the BMP is never split. For example,
    // "Lab;Mac\r\n" becomes "LabMac".
    for (const char32_t c : macName.toUcs4()) {
        if (c != U';' && !isLineBreak(c))
            machine.append(QString::fromUcs4(&c, 1));
    }
    return QStringLiteral("Quillmere/") + build + QStringLiteral(" (") + machine + QStringLiteral("; ") + system
        + QLatin1Char(')');
}

QString UpdateCheck::systemText(const SystemRoot& root)
{
    if (root.isMac()) {
        const OperatingSystemVersion version = ProcessInfo(root).operatingSystemVersion();
        return QStringLiteral("macOS ") + QString::number(version.majorVersion) + QLatin1Char('.')
            + QString::number(version.minorVersion);
    }
    // "6.1.0-18-amd64" is Linux 6.1.
    const QStringList parts = QSysInfo::kernelVersion().split(QLatin1Char('.'));
    // section() drops a suffix glued to the minor number: "5.15-rc1" splits into "5" and "15-rc1",
    // giving "Linux 5.15".
    return QStringLiteral("Linux ") + parts.value(0) + QLatin1Char('.') + parts.value(1).section(QLatin1Char('-'), 0, 0);
}

std::optional<std::int64_t> UpdateCheck::lastFetchWithinADay(std::int64_t stamp)
{
    std::optional<QString> stored;
    try {
        // A read that throws, a missing value, or text metaInteger rejects all count as no recent
        // fetch, so a fetch becomes due.
        stored = m_store->meta(MetaKey::updateCheckedAt);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    if (!stored)
        return std::nullopt;
    const std::optional<std::int64_t> last = metaInteger(*stored);
    // A time still to come was written under a clock set forward; waiting for
    // it could hold the check back for years.
    if (!last || *last > stamp || !isWithin(*last, stamp, interval))
        return std::nullopt;
    return last;
}

void UpdateCheck::keepQuiet(std::int64_t from, std::int64_t until)
{
    const std::lock_guard lock(m_quietLock);
    m_quiet = Quiet {from, until};
}

bool UpdateCheck::isQuiet(std::int64_t stamp) const
{
    // A clock set back before the check that learnt it knows nothing.
    const std::lock_guard lock(m_quietLock);
    // The window is half-open. After a fetch at 1000, stamps 1000 to 87399 are quiet, while 87400
    // falls due and goes through runIfDue.
    return m_quiet && stamp >= m_quiet->from && stamp < m_quiet->until;
}

void UpdateCheck::runIfDue(double at)
{
    // Asked every minute, due once a day: the application's Info.plist is
    // read only when a fetch is due. Without a feed nothing is stored; the
    // feed is looked for again, and its absence said again, a day later.
    const auto stamp = static_cast<std::int64_t>(std::floor(at));
    // The quiet window runs from now until the stored fetch falls a day old, so background calls
    // up to then skip the worker.
    if (const std::optional<std::int64_t> last = lastFetchWithinADay(stamp)) {
        keepQuiet(stamp, *last + interval);
        return;
    }
    if (m_feedMissingAt && *m_feedMissingAt <= stamp && isWithin(*m_feedMissingAt, stamp, interval)) {
        keepQuiet(stamp, *m_feedMissingAt + interval);
        return;
    }
    const auto feed = findFeed(m_messenger.app());
    if (!feed) {
        m_feedMissingAt = stamp;
        keepQuiet(stamp, stamp + interval);
        qCCritical(updatesLog(), "No update feed: app %s", qUtf8Printable(m_messenger.app().value_or(QStringLiteral("not found"))));
        return;
    }
    m_feedMissingAt.reset();
    try {
        // The fetch time is stored before the request is sent. A fetch that then fails, answers
        // with another status or has nothing newer is not tried again for a day.
        m_store->setMeta(MetaKey::updateCheckedAt, QString::number(stamp));
        keepQuiet(stamp, stamp + interval);
    } catch (const std::exception&) {
        // The next call may fetch again; nothing worse.
    }

    if (m_services.analytics)
        Telemetry::send(*m_services.analytics, m_settings, QStringLiteral("Agent.daily"));

    HttpsRequest request;
    request.url = feed->url;
    request.timeoutSeconds = timeoutSeconds;
    request.largestAnswer = AppcastRelease::largestFeed;
    request.headers = {{"User-Agent", userAgent(feed->build, MacName::current(m_services.root),
                                                systemText(m_services.root))}};
    HttpsAnswer answer;
    try {
        answer = m_services.https.send(request);
    } catch (const TransferError& error) {
        qCInfo(updatesLog(), "Update feed unreachable: %s", error.what());
        return;
    }
    // Any status other than 200 ends the check silently.
    if (answer.status != 200)
        return;
    const auto release = AppcastRelease::newest(answer.body);
    if (!release || !release->isNewer(feed->build))
        return;
    try {
        // Comparing with the last announced build means each build is announced once, even across
        // restarts.
        if (m_store->meta(MetaKey::updateAnnounced) == release->build)
            return;
    } catch (const std::exception&) {
        // Counts as not announced.
    }
    // While the application runs, nothing is written, so the same build can still be announced by
    // a later day's check.
    if (m_services.workspace->isRunning(Identity::bundleID))
        return;
    announce(*release);
}

void UpdateCheck::announce(const AppcastRelease& release)
{
    try {
        // The build is marked announced only after its alert has been posted. If posting throws,
        // the next due check tries again.
        AlertOutbox(m_container).post(updateAlert(m_settings.load().language, release.version));
        m_store->setMeta(MetaKey::updateAnnounced, release.build);
    } catch (const std::exception& error) {
        qCCritical(updatesLog(), "Update notice failed: %s", error.what());
        return;
    }
    // The application is told of new alerts only once both the post and the store have succeeded.
    m_messenger.send(Signal::alerts);
    qCInfo(updatesLog(), "Announced update %s (%s)", qUtf8Printable(release.version), qUtf8Printable(release.build));
}

void UpdateCheck::runIfDueInBackground(double at, QObject* context, std::function<void()> done)
{
    // A quiet stamp never reaches the worker. done is queued to context's thread unless the caller
    // is already on it.
    if (isQuiet(static_cast<std::int64_t>(std::floor(at)))) {
        if (QThread::currentThread() == context->thread())
            done();
        else
            QMetaObject::invokeMethod(context, std::move(done));
        return;
    }
    auto completion = std::make_shared<Completion>(context, std::move(done));
    // Calls queued to m_worker run one at a time on its thread, which keeps runIfDue calls from
    // overlapping.
    QMetaObject::invokeMethod(m_worker.get(), [this, at, completion] {
        runIfDue(at);
        completion->finish();
    });
}

} // namespace quillmere
