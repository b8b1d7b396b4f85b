#include "Delivery.h"
#include "AppLog.h"

#include "Platform/UserNotifications/UserNotificationCenter.h"
#include "QuillmereCore/AtomicFile.h"
#include "QuillmereCore/Logger.h"

namespace quillmere {
namespace {

// The alerts of one call, handed to the centre one after the other.
struct Batch {
    std::shared_ptr<UserNotificationCenter> center;
    std::vector<Alert> alerts;
    std::function<void()> done;
};

void show(const std::shared_ptr<Batch>& batch, std::size_t next)
{
    if (next == batch->alerts.size()) {
        if (batch->done)
            batch->done();
        return;
    }
    const Alert& alert = batch->alerts[next];
    batch->center->add({alert.title, alert.body}, [batch, next](const std::optional<QString>& error) {
        if (error)
            qCCritical(appLog(), "Alert not shown: %s", qUtf8Printable(*error));
        show(batch, next + 1);
    });
}

// Puts alerts back under times just before takenAt, in their order, so that
// they stay ahead of any alert the agent posted since.
void putBack(const SharedContainer& container, const std::vector<Alert>& alerts, double takenAt)
{
    constexpr double spacing = 0.001;
    for (std::size_t index = 0; index < alerts.size(); ++index) {
        const double postedAt = takenAt - double(alerts.size() - index) * spacing;
        try {
            AlertOutbox(container, [postedAt] { return postedAt; }).post(alerts[index]);
        } catch (const FileWriteError& error) {
            qCCritical(appLog(), "Alert lost: %s", error.what());
        }
    }
}

} // namespace

Delivery::Delivery(SharedContainer container, std::shared_ptr<UserNotificationCenter> center, AlertOutbox::Clock clock)
    : m_container(std::move(container))
    , m_center(std::move(center))
    , m_clock(std::move(clock))
{
}

void Delivery::deliverAlerts(std::function<void()> done) const
{
    const double takenAt = m_clock();
    auto batch = std::make_shared<Batch>(Batch {m_center, AlertOutbox(m_container, m_clock).take(), std::move(done)});
    if (batch->alerts.empty()) {
        if (batch->done)
            batch->done();
        return;
    }
    m_center->requestAuthorization(
        [batch, container = m_container, takenAt](bool granted, const std::optional<QString>& error) {
            if (error) {
                // Not asked at all: nobody said no, so the alerts wait for the
                // next call instead of being lost.
                qCWarning(appLog(), "Notifications unavailable, alerts kept: %s", qUtf8Printable(*error));
                putBack(container, batch->alerts, takenAt);
                batch->alerts.clear();
            } else if (!granted) {
                batch->alerts.clear();
            }
            show(batch, 0);
        });
}

} // namespace quillmere
