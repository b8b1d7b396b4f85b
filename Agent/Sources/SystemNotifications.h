#pragma once

#include "Platform/Notify/NotificationCenter.h"

#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

namespace quillmere {

// The agent's registrations for a list of system notification names: one
// handler runs on the given queue whenever any of them is posted. A name that
// cannot be registered is logged and skipped; the others still work.
// Releasing the object ends every registration.
class SystemNotifications {
public:
    // The power-source, charge, system power state and thermal-pressure names.
    static const QStringList power;

    SystemNotifications(std::shared_ptr<NotificationCenter> center, const QStringList& names, DispatchQueue queue,
                        std::function<void()> handler);
    ~SystemNotifications();

    SystemNotifications(const SystemNotifications&) = delete;
    SystemNotifications& operator=(const SystemNotifications&) = delete;

    const std::vector<int>& tokens() const { return m_tokens; }

private:
    std::shared_ptr<NotificationCenter> m_center;
    std::vector<int> m_tokens;
};

} // namespace quillmere
