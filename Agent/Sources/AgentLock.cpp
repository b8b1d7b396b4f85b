#include "AgentLock.h"

#include <QFile>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>

namespace quillmere {

AgentLock::AgentLock(const QString& path)
{
    // Close-on-exec: an agent that starts itself anew takes the lock again
    // in the new program rather than holding it twice.
    m_descriptor = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (m_descriptor < 0) {
        m_error = QString::fromLocal8Bit(std::strerror(errno));
        return;
    }
    int locked;
    do
        locked = ::flock(m_descriptor, LOCK_EX | LOCK_NB);
    while (locked != 0 && errno == EINTR);
    if (locked != 0) {
        m_state = errno == EWOULDBLOCK ? State::heldElsewhere : State::unwritable;
        if (m_state == State::unwritable)
            m_error = QString::fromLocal8Bit(std::strerror(errno));
        return;
    }
    m_state = State::held;
    const QByteArray pid = QByteArray::number(qint64(::getpid())) + '\n';
    // The id only helps the message of a second agent: a failed write costs nothing else.
    if (::ftruncate(m_descriptor, 0) != 0 || ::pwrite(m_descriptor, pid.constData(), std::size_t(pid.size()), 0) < 0)
        m_error = QString::fromLocal8Bit(std::strerror(errno));
}

AgentLock::~AgentLock()
{
    if (m_descriptor >= 0)
        ::close(m_descriptor);
}

std::optional<pid_t> AgentLock::holder() const
{
    if (m_state != State::heldElsewhere)
        return std::nullopt;
    char text[32] {};
    const ssize_t size = ::pread(m_descriptor, text, sizeof text - 1, 0);
    if (size <= 0)
        return std::nullopt;
    pid_t pid = 0;
    const auto [end, error] = std::from_chars(text, text + size, pid);
    if (error != std::errc() || pid <= 0)
        return std::nullopt;
    return pid;
}

} // namespace quillmere
