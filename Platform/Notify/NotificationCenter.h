#pragma once

#include "Platform/Notify/DispatchQueue.h"

#include <QString>

#include <cstdint>
#include <functional>

namespace quillmere {

enum class NotifyStatus {
    ok,
    invalidName,
    invalidToken,
    failed,
    // getState: nobody has set the name's state, so there is nothing to read
    // (the state reads 0, which must not pass for a published 0).
    notSet,
};

// System-wide notifications that carry a name and nothing else, posted by one
// program and delivered to every program registered for the name. A token
// stands for one registration until it is cancelled.
class NotificationCenter {
public:
    using Handler = std::function<void(int token)>;

    virtual ~NotificationCenter() = default;

    virtual NotifyStatus post(const QString& name) = 0;
    // Runs handler on queue for every later delivery of name.
    virtual NotifyStatus registerDispatch(const QString& name, int& token, DispatchQueue queue, Handler handler) = 0;
    // A registration that only allows reading the name's state.
    virtual NotifyStatus registerCheck(const QString& name, int& token) = 0;
    // The 64-bit state the system keeps for the token's name; notSet (and a
    // state of 0) when none was ever set.
    virtual NotifyStatus getState(int token, std::uint64_t& state) = 0;
    // Ends a registration: its handler is not run again.
    virtual NotifyStatus cancel(int token) = 0;
};

} // namespace quillmere
