#pragma once

#include "QuillmereHardware/SleepBlockerParser.h"
#include "QuillmereHardware/SleepBlockerSource.h"

#include "QuillmereCore/SystemClock.h"

#include "Platform/LoginManager/LoginManager.h"
#include "Platform/SystemRoot/SystemRoot.h"

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <tuple>

namespace quillmere {

// The sleep blockers of a Linux machine: the login manager's inhibitors that
// block sleep or idleness ("block" on "sleep" or "idle"); a "delay" inhibitor
// only holds a sleep up for moments and is none. Each becomes a blocker of the
// type that names the same hold where assertions are kept:
// "PreventSystemSleep" for sleep, "PreventUserIdleSystemSleep" for idleness
// alone. Its process is the holder's name in the process table; its name is
// the holder's "why" and it is held on behalf of its "who" when that names
// someone other than the process.
//
// The manager tells neither an identifier nor a start time, so the reader
// keeps both: an inhibitor (the same what, who, why, uid and pid) gets a number
// and the time it was first seen when a read first finds it, and keeps them
// for as long as every later read finds it. Reads may come from any thread.
class LogindSleepBlockers : public SleepBlockerSource {
public:
    // Seconds since 1970; a blocker's time is the whole second it was first seen in.
    using Clock = std::function<double()>;

    // Without processName, IOKitSleepBlockers::name(root, pid).
    explicit LogindSleepBlockers(SystemRoot root, LoginManager manager = LoginManager(),
                                 Clock clock = systemClockSeconds,
                                 ProcessNameLookup processName = {});

    // The inhibitors that block sleep right now, oldest first (by first
    // sighting, then number). An empty list when the manager cannot be asked;
    // the numbers and times of the inhibitors seen before are kept then.
    std::vector<SleepBlocker> read() override;
    // None when the login manager cannot be asked.
    std::optional<std::vector<SleepBlocker>> readIfReachable() override;

private:
    struct Seen {
        std::int64_t id = 0;
        std::int64_t since = 0;
    };
    using Key = std::tuple<QString, QString, QString, std::uint32_t, std::int32_t>;

    SystemRoot m_root;
    LoginManager m_manager;
    Clock m_clock;
    ProcessNameLookup m_processName;

    std::mutex m_mutex;
    std::map<Key, Seen> m_seen;
    std::int64_t m_nextId = 1;
};

} // namespace quillmere
