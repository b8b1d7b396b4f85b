/*
 * Answers notification calls for a benchmark without doing anything beyond handing out a token:
 * posting, dispatch registration and cancelling report success.
 */
#pragma once

#include "Platform/Notify/NotificationCenter.h"

namespace quillmere::bench {

// Signals go nowhere: nothing publishes while a benchmark runs.
class SilentNotificationCenter final : public NotificationCenter {
public:
    NotifyStatus post(const QString&) override { return NotifyStatus::ok; }
    NotifyStatus registerDispatch(const QString&, int& token, DispatchQueue, Handler) override
    {
        token = 1;
        return NotifyStatus::ok;
    }
    // Check registration and state reads report failure and leave their out parameters untouched,
    // so no state is ever offered.
    NotifyStatus registerCheck(const QString&, int&) override { return NotifyStatus::failed; }
    NotifyStatus getState(int, std::uint64_t&) override { return NotifyStatus::failed; }
    NotifyStatus cancel(int) override { return NotifyStatus::ok; }
};

} // namespace quillmere::bench
