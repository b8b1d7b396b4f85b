#pragma once

#include "Platform/SystemRoot/SystemRoot.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <chrono>

namespace quillmere {

// Runs a system tool to its end and hands back its standard output. The tool
// is started directly with its arguments (no shell), at its path under the
// system root, with standard error discarded and standard input inherited.
// Holds no state beyond its settings: one Command may run any number of tools,
// from any threads at once.
class Command {
public:
    // How long a tool may take to end after the terminate request before its
    // whole process group is killed.
    static constexpr std::chrono::milliseconds defaultGrace {2000};

    explicit Command(SystemRoot root, std::chrono::milliseconds grace = defaultGrace);

    // Runs the tool at path (its absolute path on the machine being read, such
    // as "/usr/bin/pmset") with arguments, blocking until it has ended, and
    // returns everything it wrote to its standard output, undecoded.
    //
    // A tool still running after timeout seconds is sent SIGTERM, together with
    // anything it started; if the group has not ended grace later, it is killed
    // (SIGKILL). The call therefore returns by timeout plus grace at the latest.
    // A tool that, once asked to end, still exits 0 by itself within the grace
    // has its output returned.
    //
    // Throws LaunchError (Platform/Process) when the tool cannot be started,
    // and HardwareError::commandFailed with the detail "<path> exited with <n>"
    // when it ended badly: n is its exit status when that is not 0, the signal
    // that ended it (15 after the time-out, 9 when it had to be killed), or the
    // signal sent when it had exited 0 but something it started still held its
    // output open past the time-out. The output is dropped then.
    QByteArray run(const QString& path, const QStringList& arguments, double timeout) const;

    const SystemRoot& root() const { return m_root; }

private:
    SystemRoot m_root;
    std::chrono::milliseconds m_grace;
};

} // namespace quillmere
