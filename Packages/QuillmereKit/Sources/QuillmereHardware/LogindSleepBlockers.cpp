/*
 * Turns the login manager's inhibitors into sleep blockers. Each distinct inhibitor gets a number
 * and a first-seen time, kept in a map under a mutex. Every reachable read rebuilds that map from
 * what it finds, so an inhibitor missing from one read loses its number and gets a fresh one when
 * it reappears.
 */
#include "QuillmereHardware/LogindSleepBlockers.h"

#include "QuillmereHardware/IOKitSleepBlockers.h"

#include "QuillmereCore/Graphemes.h"

#include <cmath>
#include <limits>

namespace quillmere {
namespace {

// Who and why are whatever the holder wrote: kept to the length of a power-log
// detail.
constexpr int textLimit = 200;

// The assertion type that holds off the same as the inhibitor; none for an
// inhibitor that does not block sleep.
std::optional<QString> typeOf(const LoginManager::Inhibitor& inhibitor)
{
    // Any mode but "block", such as "delay", yields no type.
    if (inhibitor.mode != u"block")
        return std::nullopt;
    const QStringList held = inhibitor.what.split(u':');
    // A sleep hold wins over idleness: "sleep:idle" gives PreventSystemSleep, "idle" alone gives
    // the idle type, and "shutdown" gives none.
    if (held.contains(QStringLiteral("sleep")))
        return QStringLiteral("PreventSystemSleep");
    if (held.contains(QStringLiteral("idle")))
        return QStringLiteral("PreventUserIdleSystemSleep");
    return std::nullopt;
}

} // namespace

LogindSleepBlockers::LogindSleepBlockers(SystemRoot root, LoginManager manager, Clock clock,
                                         ProcessNameLookup processName)
    : m_root(std::move(root))
    , m_manager(std::move(manager))
    , m_clock(std::move(clock))
    , m_processName(std::move(processName))
{
    // The default lookup keeps its own copy of the root.
    if (!m_processName)
        m_processName = [root = m_root](std::int32_t pid) { return IOKitSleepBlockers::name(root, pid); };
}

std::vector<SleepBlocker> LogindSleepBlockers::read()
{
    return readIfReachable().value_or(std::vector<SleepBlocker> {});
}

std::optional<std::vector<SleepBlocker>> LogindSleepBlockers::readIfReachable()
{
    // Asked before the lock is taken. An unreachable manager returns none and leaves the kept
    // numbers and times untouched.
    const auto inhibitors = m_manager.listInhibitors();
    if (!inhibitors)
        return std::nullopt;
    // The first-seen time is the floored second: 1700.9 gives 1700.
    const auto now = static_cast<std::int64_t>(std::floor(m_clock()));

    std::vector<SleepBlocker> blockers;
    std::map<Key, Seen> stillHeld;
    const std::lock_guard lock(m_mutex);
    for (const LoginManager::Inhibitor& inhibitor : *inhibitors) {
        const auto type = typeOf(inhibitor);
        // Pid 0 and pids beyond the signed 32-bit range are skipped, since a blocker carries a
        // signed pid.
        if (!type || inhibitor.pid == 0 || inhibitor.pid > std::uint32_t(std::numeric_limits<std::int32_t>::max()))
            continue;
        const auto pid = std::int32_t(inhibitor.pid);
        // Cut before the key is formed, so texts that differ only past 200 graphemes count as one
        // inhibitor.
        const QString who = Graphemes::first(inhibitor.who, textLimit);
        const QString why = Graphemes::first(inhibitor.why, textLimit);

        const Key key {inhibitor.what, who, why, inhibitor.uid, pid};
        // A duplicate within the same listing is reported once.
        if (stillHeld.contains(key))
            continue;
        const auto known = m_seen.find(key);
        // Only an inhibitor not seen before takes a new number; a known one keeps its number and
        // time.
        const Seen seen = known != m_seen.end() ? known->second : Seen {m_nextId++, now};
        stillHeld.emplace(key, seen);

        SleepBlocker blocker;
        blocker.id = seen.id;
        blocker.pid = pid;
        // A process whose name cannot be found shows as "pid 42".
        blocker.process = m_processName(pid).value_or(QStringLiteral("pid ") + QString::number(pid));
        if (!who.isEmpty() && who != blocker.process)
            blocker.onBehalfOf = who;
        blocker.type = *type;
        blocker.name = why;
        blocker.since = seen.since;
        blockers.push_back(std::move(blocker));
    }
    // Replacing the whole map drops every inhibitor this read did not find.
    m_seen = std::move(stillHeld);

    SleepBlockerParser::sort(blockers);
    return blockers;
}

} // namespace quillmere
