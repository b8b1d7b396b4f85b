#pragma once

#include <QString>

#include <stdexcept>

namespace quillmere {

// Where a service of the user's session stands with the service manager.
enum class ServiceStatus {
    // Known to the manager but not switched on.
    notRegistered,
    // Switched on: started at every login and kept running.
    enabled,
    // Blocked by the user (masked): it runs only once they allow it again.
    requiresApproval,
    // The manager knows no such service.
    notFound,
};

// "not registered", "enabled", "requires approval" or "not found".
QString statusText(ServiceStatus status);

// The service manager refused an operation, or could not be reached; what()
// says which and why.
class ServiceManagementError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace quillmere
