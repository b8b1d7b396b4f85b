/*
 * Registers one handler with the notification center for each name in a list. The tokens that
 * succeed are kept, so the destructor cancels exactly those registrations; a failed name leaves no
 * token.
 */
#include "SystemNotifications.h"

#include "QuillmereCore/Logger.h"

#include "Platform/Notify/PowerNotificationNames.h"

namespace quillmere {

const QStringList SystemNotifications::power = PowerNotificationNames::all();

SystemNotifications::SystemNotifications(std::shared_ptr<NotificationCenter> center, const QStringList& names,
                                         DispatchQueue queue, std::function<void()> handler)
    : m_center(std::move(center))
{
    for (const QString& name : names) {
        int token = 0;
        // Each registration holds its own copy of the handler and ignores the int the center
        // passes in.
        if (m_center->registerDispatch(name, token, queue, [handler](int) { handler(); }) != NotifyStatus::ok) {
            qCCritical(Logger::quillmere(LogCategory::agent), "Could not watch %s", qUtf8Printable(name));
            continue;
        }
        m_tokens.push_back(token);
    }
}

SystemNotifications::~SystemNotifications()
{
    for (const int token : m_tokens)
        m_center->cancel(token);
}

} // namespace quillmere
