/*
 * Turns reload requests into at most one scheduled reload: request checks the display, the
 * widget's placement, any back-off and a pending reload, then schedules fire through after; fire
 * records when it sent, calls the reload and schedules check, which reads the widget's timeline
 * stamp and counts unanswered reloads into a back-off. Power-source notifications only lead to a
 * request when the live charge reading differs from the one last shown. The placement is asked for
 * asynchronously and at most once per placementInterval, so a request acts on the previous answer.
 * start must run for power changes to be followed.
 */
#include "WidgetRefresher.h"

#include "QuillmereCore/Identity.h"
#include "QuillmereCore/Logger.h"
#include "QuillmereCore/SystemClock.h"
#include "Platform/Notify/NotificationCenter.h"
#include "Platform/Notify/PowerNotificationNames.h"
#include "Platform/PowerNotifications/LinuxPowerNotificationCenter.h"
#include "Platform/ScreenSaver/ScreenSaver.h"
#include "Platform/SystemRoot/SystemRoot.h"

#include <QFile>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace quillmere {
namespace {

const QLoggingCategory& refresherLog()
{
    return Logger::quillmere(LogCategory::widget);
}

// A stamp is one number of a few bytes; anything much larger is no stamp.
constexpr qint64 largestStamp = 64;

} // namespace

WidgetRefresher::WidgetRefresher(SharedContainer container, std::function<void()> reload, Surroundings surroundings,
                                 QObject* parent)
    : QObject(parent)
    , m_container(std::move(container))
    , m_reload(std::move(reload))
    , m_surroundings(std::move(surroundings))
{
    if (!m_surroundings.after) {
        // The delay is rounded up to whole milliseconds, so a reload never comes early: 2.0004
        // seconds become 2001 ms.
        m_surroundings.after = [this](double seconds, std::function<void()> work) {
            // The refresher as context: the work is dropped once it is gone.
            QTimer::singleShot(std::chrono::milliseconds(qint64(std::ceil(seconds * 1000))), this, std::move(work));
        };
    }
}

WidgetRefresher::~WidgetRefresher()
{
    // m_source holds a token only after a successful registration, so only that registration is
    // cancelled.
    if (m_source && m_surroundings.powerNotifications)
        m_surroundings.powerNotifications->cancel(*m_source);
}

std::unique_ptr<WidgetRefresher> WidgetRefresher::forApplication(const SharedContainer& container,
                                                                 const SystemRoot& root,
                                                                 std::shared_ptr<NotificationCenter> notifications)
{
    // A Mac root posts its power changes as notifications; a Linux machine
    // through the kernel's device events, as the agent hears them.
    std::shared_ptr<NotificationCenter> power = notifications;
    if (!root.isMac())
        power = std::make_shared<LinuxPowerNotificationCenter>(std::move(notifications), QDBusConnection::systemBus());
    auto widgets = std::make_shared<DBusWidgetCenter>();
    // The last member stays empty so that the constructor installs its timer-based after.
    Surroundings surroundings {systemClockSeconds, std::make_shared<ScreenSaver>(), widgets, std::move(power),
                               [root] { return LiveCharge::read(root); }, {}};
    return std::make_unique<WidgetRefresher>(
        container, [widgets] { widgets->reloadTimelines(Identity::widgetKind); }, std::move(surroundings));
}

void WidgetRefresher::reloadTimelinesNow()
{
    DBusWidgetCenter().reloadTimelines(Identity::widgetKind);
}

void WidgetRefresher::start()
{
    if (m_source)
        return;
    // The baseline is taken before the notification check, so that even without notifications fire
    // and later changes compare against a known reading.
    m_shownCharge = m_surroundings.liveCharge();
    if (!m_surroundings.powerNotifications)
        return;
    int token = 0;
    const NotifyStatus status = m_surroundings.powerNotifications->registerDispatch(
        QLatin1String(PowerNotificationNames::powerSources), token, DispatchQueue::onThreadOf(this),
        [this](int) { powerSourcesChanged(); });
    // m_source stays empty here, so a later start tries to register again.
    if (status != NotifyStatus::ok) {
        // Without it the widget still follows every new snapshot.
        qCDebug(refresherLog(), "Power-source changes cannot be followed: reloads follow the snapshots alone");
        return;
    }
    m_source = token;
}

void WidgetRefresher::powerSourcesChanged()
{
    const std::optional<LiveCharge::Reading> reading = m_surroundings.liveCharge();
    // A missing reading, or one equal to what the widget last showed, asks for nothing.
    if (!reading || reading == m_shownCharge)
        return;
    m_shownCharge = reading;
    request();
}

void WidgetRefresher::request()
{
    if (m_surroundings.display->isAsleep())
        return;
    // The answer to this question arrives later; until the first answer, m_widgetPlaced starts as
    // true.
    refreshPlacement();
    if (!m_widgetPlaced)
        return;
    // The widget answered since the last reload: whatever it missed before
    // no longer counts, and a back-off ends early.
    if (const std::optional<double> stamped = lastTimeline(m_container);
        stamped && *stamped >= m_lastRequest - stampTolerance) {
        m_misses = 0;
        m_backedOffUntil = distantPast;
    }
    const double now = m_surroundings.now();
    // Requests merge: one made while a reload is scheduled is dropped, since fire reads the state
    // when it runs.
    if (now < m_backedOffUntil || m_pending)
        return;
    // With the last request at 100 and now at 102 the delay is 5 − 2 = 3 s; at 110 it would be −5,
    // so minimumDelay gives 2 s; on the first request the spacing term is hugely negative and the
    // delay is 2 s.
    const double delay = std::max(spacing - (now - m_lastRequest), minimumDelay);
    m_pending = true;
    m_surroundings.after(delay, [this] {
        // Cleared before fire, so a request made from then on schedules a new reload.
        m_pending = false;
        fire();
    });
}

void WidgetRefresher::refreshPlacement()
{
    const double now = m_surroundings.now();
    // m_placedCheckedAt starts in the distant past, so the first request always asks; after that
    // at most once every 600 s.
    if (now - m_placedCheckedAt < placementInterval)
        return;
    m_placedCheckedAt = now;
    QPointer<WidgetRefresher> self(this);
    // The answer may come after the refresher is gone; the QPointer keeps it from being touched
    // then, and invokeMethod hands the result to the refresher's thread.
    m_surroundings.widgets->getCurrentConfigurations([self](WidgetCenter::Configurations configurations) {
        // A question without an answer counts as placed: better a reload too
        // many than a widget left behind.
        bool placed = true;
        if (configurations) {
            placed = std::any_of(configurations->begin(), configurations->end(),
                                 [](const WidgetConfiguration& widget) { return widget.kind == Identity::widgetKind; });
        }
        if (self)
            QMetaObject::invokeMethod(self, [self, placed] { if (self) self->m_widgetPlaced = placed; });
    });
}

void WidgetRefresher::fire()
{
    const double sent = m_surroundings.now();
    m_lastRequest = sent;
    // Recording the charge sent with this reload keeps a later notification of the same reading
    // from asking again.
    if (const std::optional<LiveCharge::Reading> reading = m_surroundings.liveCharge())
        m_shownCharge = reading;
    m_reload();
    // Each check carries its own send time, so overlapping checks each judge their own reload.
    m_surroundings.after(answerCheck, [this, sent] { check(sent); });
}

void WidgetRefresher::check(double sent)
{
    // While the display sleeps or no widget is placed, an unanswered reload is not counted as a
    // miss.
    if (m_surroundings.display->isAsleep() || !m_widgetPlaced)
        return;
    // The stamp holds whole seconds: a reload sent at 1000.6 is answered by a stamp of 1000, since
    // 1000 ≥ 999.6.
    if (const std::optional<double> stamped = lastTimeline(m_container); stamped && *stamped >= sent - stampTolerance) {
        m_misses = 0;
        return;
    }
    // The third miss in a row starts a back-off of 1800 s and resets the count.
    if (++m_misses < missesBeforeBackOff)
        return;
    m_misses = 0;
    m_backedOffUntil = m_surroundings.now() + backOff;
    qCInfo(refresherLog(), "Widget reloads went unanswered %d times; standing back for %d min", missesBeforeBackOff,
           int(backOff / 60));
}

std::optional<double> WidgetRefresher::lastTimeline(const SharedContainer& container)
{
    QFile file(container.widgetTimeline());
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // One byte past the limit is read to notice a longer file: 65 bytes give none.
    const QByteArray bytes = file.read(largestStamp + 1);
    if (bytes.size() > largestStamp)
        return std::nullopt;
    // Decoded strictly: a stamp that is no UTF-8 is no stamp.
    QString text = QString::fromUtf8(bytes);
    // Invalid UTF-8 is replaced on decoding, so re-encoding no longer gives the same bytes.
    if (text.toUtf8() != bytes)
        return std::nullopt;
    bool parsed = false;
    // Trimming lets a trailing newline pass; the finiteness check keeps out infinite or NaN
    // values.
    const double seconds = text.trimmed().toDouble(&parsed);
    if (!parsed || !std::isfinite(seconds))
        return std::nullopt;
    return seconds;
}

} // namespace quillmere
