#pragma once

#include "Platform/Notify/NotificationCenter.h"

#include <QStringList>

namespace quillmere::test {

// Keeps the names posted through it; registrations are refused.
class FakeNotificationCenter final : public NotificationCenter {
public:
    NotifyStatus post(const QString& name) override
    {
        posted.append(name);
        return NotifyStatus::ok;
    }
    NotifyStatus registerDispatch(const QString&, int&, DispatchQueue, Handler) override
    {
        return NotifyStatus::failed;
    }
    NotifyStatus registerCheck(const QString&, int&) override { return NotifyStatus::failed; }
    NotifyStatus getState(int, std::uint64_t&) override { return NotifyStatus::invalidToken; }
    NotifyStatus cancel(int) override { return NotifyStatus::invalidToken; }

    QStringList posted;
};

} // namespace quillmere::test
