#pragma once

#include <QString>
#include <QStringList>

#include <sys/types.h>

namespace quillmere {

// Starts the program at executable with exactly arguments, directly (never
// through a shell), in a session of its own so that it outlives this program,
// with standard input from /dev/null, this program's environment (less OwnQtSwitches), standard
// output and standard error, and no other open file. Not waited for, but
// collected once it exits, so it never lingers as a zombie. Returns its pid.
// Throws LaunchError naming the executable when it cannot be started.
pid_t launchDetached(const QString& executable, const QStringList& arguments);

} // namespace quillmere
