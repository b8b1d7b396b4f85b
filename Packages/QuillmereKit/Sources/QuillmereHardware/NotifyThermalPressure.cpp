/*
 * Reads the published thermal-pressure level in one pass: it registers a check token, reads the
 * token's state once and then cancels the token.
 */
#include "QuillmereHardware/NotifyThermalPressure.h"

namespace quillmere {

NotifyThermalPressure::NotifyThermalPressure(std::shared_ptr<NotificationCenter> notifications)
    : m_notifications(std::move(notifications))
{
}

std::optional<ThermalPressure> NotifyThermalPressure::read() const
{
    int token = 0;
    if (m_notifications->registerCheck(QString::fromLatin1(notificationName), token) != NotifyStatus::ok)
        return std::nullopt;
    std::uint64_t state = 0;
    std::optional<ThermalPressure> level;
    if (m_notifications->getState(token, state) == NotifyStatus::ok && state <= 4)
        level = thermalPressure(static_cast<std::int64_t>(state));
    // Runs on every path after a successful registration, including a failed or out-of-range read,
    // so no token outlives the call.
    m_notifications->cancel(token);
    return level;
}

} // namespace quillmere
