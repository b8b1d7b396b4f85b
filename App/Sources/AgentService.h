#pragma once

#include "Platform/ServiceManagement/LaunchAgentService.h"

#include <QFuture>

#include <functional>
#include <memory>

namespace quillmere {

// The background agent as the user's service manager runs it: registered
// unless it is already enabled, registered again from scratch, unregistered.
// Holds only the service; every call looks it up afresh.
class AgentService {
public:
    explicit AgentService(std::shared_ptr<const LaunchAgentService> service);
    // The agent that the running program's bundle ships, under its label's
    // property list name.
    static AgentService forMainBundle();

    ServiceStatus status() const;
    // The status without waiting for the manager: done gets it later on
    // context's thread, never once context is gone.
    void statusLater(QObject* context, std::function<void(ServiceStatus)> done) const;
    // Registers the agent when it is anything but enabled; a failure is logged,
    // not passed on. Returns the status read afterwards.
    ServiceStatus registerAgent() const;
    // Unregisters the agent and, whatever came of that (a failure is logged),
    // registers it again. Runs on a worker thread; the future finishes when
    // both steps are done.
    QFuture<void> reregister() const;
    // Throws ServiceManagementError; logs nothing.
    void unregister() const;

private:
    std::shared_ptr<const LaunchAgentService> m_service;
};

} // namespace quillmere
