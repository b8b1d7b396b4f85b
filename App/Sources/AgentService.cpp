/*
 * Wraps a shared LaunchAgentService. Copies share the same service, which lets reregister carry a
 * copy onto a thread pool task. registerAgent and reregister catch ServiceManagementError and log
 * it, while unregister lets it through.
 */
#include "AgentService.h"
#include "AppLog.h"

#include "QuillmereCore/Identity.h"
#include "QuillmereCore/Logger.h"

#include <QPromise>
#include <QThreadPool>

namespace quillmere {
AgentService::AgentService(std::shared_ptr<const LaunchAgentService> service)
    : m_service(std::move(service))
{
}

AgentService AgentService::forMainBundle()
{
    return AgentService(std::make_shared<const LaunchAgentService>(LaunchAgentService::forMainBundle(Identity::agentPlistName)));
}

ServiceStatus AgentService::status() const
{
    return m_service->status();
}

void AgentService::statusLater(QObject* context, std::function<void(ServiceStatus)> done) const
{
    m_service->statusLater(context, std::move(done));
}

ServiceStatus AgentService::registerAgent() const
{
    // An enabled agent is left alone; any other status triggers a registration attempt.
    if (m_service->status() != ServiceStatus::enabled) {
        try {
            m_service->registerService();
        } catch (const ServiceManagementError& error) {
            qCCritical(appLog(), "Agent registration failed: %s", error.what());
        }
    }
    // The status is read again rather than assumed, so a failed registration shows in the result.
    return m_service->status();
}

QFuture<void> AgentService::reregister() const
{
    auto promise = std::make_shared<QPromise<void>>();
    QFuture<void> future = promise->future();
    promise->start();
    // The task owns a copy of the service and a shared promise, so both outlive this call.
    QThreadPool::globalInstance()->start([service = *this, promise] {
        try {
            // An unregister failure is logged and registration is still attempted.
            service.unregister();
        } catch (const ServiceManagementError& error) {
            qCCritical(appLog(), "Agent unregister failed: %s", error.what());
        }
        service.registerAgent();
        // The promise is finished after registerAgent, which catches its own
        // ServiceManagementError.
        promise->finish();
    });
    return future;
}

void AgentService::unregister() const
{
    m_service->unregisterService();
}

} // namespace quillmere
