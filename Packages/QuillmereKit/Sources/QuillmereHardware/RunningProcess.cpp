/*
 * Starts a tool through a ChildProcess and gives its output to a ProcessLines that shares the same
 * child through a shared_ptr. The reader and the owner that calls stop() therefore act on one
 * process, and the lines stay readable after the RunningProcess is dropped.
 */
#include "QuillmereHardware/RunningProcess.h"

#include "Platform/Process/ChildProcess.h"

#include <signal.h>

namespace quillmere {

ProcessLines::ProcessLines(std::shared_ptr<ChildProcess> child)
    : m_child(std::move(child))
{
}

ProcessLines::ProcessLines(ProcessLines&&) noexcept = default;
ProcessLines& ProcessLines::operator=(ProcessLines&&) noexcept = default;
ProcessLines::~ProcessLines() = default;

std::optional<QString> ProcessLines::nextLine()
{
    // A moved-from reader holds no child and reports the end at once.
    if (!m_child)
        return std::nullopt;
    if (const auto line = m_child->readLine())
        return QString::fromUtf8(*line);
    return std::nullopt;
}

RunningProcess::RunningProcess(const SystemRoot& root, QString path, QStringList arguments)
    : m_child(std::make_shared<ChildProcess>(root, std::move(path), std::move(arguments)))
{
}

RunningProcess::~RunningProcess() = default;

ProcessLines RunningProcess::start()
{
    m_child->start();
    return ProcessLines(m_child);
}

pid_t RunningProcess::pid() const
{
    return m_child->pid();
}

void RunningProcess::stop()
{
    if (m_child->pid() != 0 && !m_child->hasExited())
        m_child->signalGroup(SIGTERM);
}

} // namespace quillmere
