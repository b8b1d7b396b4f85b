#include "QuillmereHardware/Command.h"

#include "QuillmereHardware/HardwareError.h"

#include "Platform/Process/ChildProcess.h"

#include <QDeadlineTimer>

#include <signal.h>

#include <cmath>

namespace quillmere {
namespace {

QDeadlineTimer deadlineAfter(double seconds)
{
    if (!(seconds > 0))
        return QDeadlineTimer(0);
    // Far beyond any tool's run, and well inside the timer's range.
    constexpr double longest = 1e9;
    return QDeadlineTimer(static_cast<qint64>(std::llround(std::min(seconds, longest) * 1000)));
}

} // namespace

Command::Command(SystemRoot root, std::chrono::milliseconds grace)
    : m_root(std::move(root))
    , m_grace(grace)
{
}

QByteArray Command::run(const QString& path, const QStringList& arguments, double timeout) const
{
    ChildProcess child(m_root, path, arguments);
    child.start();

    QByteArray output;
    int signalSent = 0;
    // Whether the tool had already ended when the terminate request went out:
    // then only something it left behind held the output open.
    bool endedBeforeRequest = false;
    // Read to the end before waiting: a tool can write more than a pipe holds.
    const auto endsBy = [&](QDeadlineTimer deadline) {
        return child.readOutput(output, deadline) && child.waitForExit(deadline);
    };
    Termination termination;
    try {
        if (!endsBy(deadlineAfter(timeout))) {
            endedBeforeRequest = child.hasExited();
            child.signalGroup(SIGTERM);
            signalSent = SIGTERM;
            // A tool may ignore the request, or leave something behind that
            // holds its output open: neither may keep this call waiting.
            if (!endsBy(QDeadlineTimer(m_grace))) {
                child.signalGroup(SIGKILL);
                signalSent = SIGKILL;
                child.closeOutput();
            }
        }
        termination = child.reap();
    } catch (...) {
        child.signalGroup(SIGKILL);
        throw;
    }

    // A tool that outlived the request and then finished with 0 by itself
    // wrote its whole output: it is returned like that of a quick tool.
    const bool toolFinished = signalSent == 0 || (signalSent == SIGTERM && !endedBeforeRequest);
    if (termination == Termination {} && toolFinished)
        return output;
    const int status = termination.status != 0 ? termination.status : signalSent;
    throw HardwareError::commandFailed(path + QStringLiteral(" exited with ") + QString::number(status));
}

} // namespace quillmere
