#pragma once

#include "QuillmereHardware/SleepBlocker.h"

#include <QSet>
#include <QString>
#include <QVariantMap>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace quillmere {

// The name of a process, or none when it cannot be read.
using ProcessNameLookup = std::function<std::optional<QString>(std::int32_t pid)>;

// Turns the raw power-management assertions into sleep blockers. Stateless;
// any thread may use it.
namespace SleepBlockerParser {

// The three assertion types that keep the Mac from sleeping:
// "PreventUserIdleSystemSleep", "NoIdleSleepAssertion", "PreventSystemSleep".
const QSet<QString>& types();

// The assertions, keyed by the process identifier of their holder, as the
// blockers they make, ordered by start and then by identifier. An assertion of
// another type, or without a numeric identifier, is left out. processName
// names holders whose assertion carries no "Process Name", and the processes
// the assertions are held on behalf of. Never fails.
std::vector<SleepBlocker> parse(const std::map<std::int32_t, std::vector<QVariantMap>>& assertions,
                                const ProcessNameLookup& processName);

// Puts blockers in the order every source lists them, stably: by start, then
// by identifier.
void sort(std::vector<SleepBlocker>& blockers);

} // namespace SleepBlockerParser
} // namespace quillmere
