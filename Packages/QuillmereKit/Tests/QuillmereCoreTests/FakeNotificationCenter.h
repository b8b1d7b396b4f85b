#pragma once

#include "Platform/Notify/NotificationCenter.h"

#include <QList>
#include <QStringList>

namespace quillmere::test {

// Records what the code under test asks of the notification service: the
// names posted, the names registered (each given the token 7 unless refuse
// is set) and the tokens cancelled. Checks are refused.
class FakeNotificationCenter final : public NotificationCenter {
public:
    NotifyStatus post(const QString& name) override
    {
        posted.append(name);
        return NotifyStatus::ok;
    }
    NotifyStatus registerDispatch(const QString& name, int& token, DispatchQueue, Handler) override
    {
        registered.append(name);
        if (refuse)
            return NotifyStatus::failed;
        token = 7;
        return NotifyStatus::ok;
    }
    NotifyStatus registerCheck(const QString&, int&) override { return NotifyStatus::failed; }
    NotifyStatus getState(int, std::uint64_t&) override { return NotifyStatus::failed; }
    NotifyStatus cancel(int token) override
    {
        cancelled.append(token);
        return NotifyStatus::ok;
    }

    bool refuse = false;
    QStringList posted;
    QStringList registered;
    QList<int> cancelled;
};

} // namespace quillmere::test
