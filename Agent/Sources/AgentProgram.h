#pragma once

#include <QStringList>

namespace quillmere {

// The agent's top level. Serves a command-line mode and returns its exit
// status, or runs the recording service, which ends the process itself.
int runAgent(const QStringList& arguments);

} // namespace quillmere
