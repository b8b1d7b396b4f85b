/*
 * Gives each service status the words a person reads; any value outside the enumeration gives an
 * empty string.
 */
#include "Platform/ServiceManagement/ServiceStatus.h"

namespace quillmere {

QString statusText(ServiceStatus status)
{
    switch (status) {
    case ServiceStatus::notRegistered:
        return QStringLiteral("not registered");
    case ServiceStatus::enabled:
        return QStringLiteral("enabled");
    case ServiceStatus::requiresApproval:
        return QStringLiteral("requires approval");
    case ServiceStatus::notFound:
        return QStringLiteral("not found");
    }
    return {};
}

} // namespace quillmere
