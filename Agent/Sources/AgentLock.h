#pragma once

#include <QString>

#include <sys/types.h>

#include <optional>

namespace quillmere {

// One recording agent per container: an exclusive lock on a file in the
// container, which the kernel lets go of when the holder ends, however it ends.
// The holder writes its process id into the file so that a second agent can
// say who records.
class AgentLock {
public:
    // The exit status of an agent that found the lock taken: the service does
    // not restart an agent that ended with it.
    static constexpr int heldElsewhereStatus = 3;

    enum class State {
        held,         // this process holds the lock
        heldElsewhere, // another process holds it
        unwritable,   // the lock file cannot be opened for writing
    };

    // Opens or creates the file and tries to take the lock, without waiting.
    explicit AgentLock(const QString& path);
    ~AgentLock();

    AgentLock(const AgentLock&) = delete;
    AgentLock& operator=(const AgentLock&) = delete;

    State state() const { return m_state; }
    // The system's reason when the file could not be opened.
    const QString& error() const { return m_error; }
    // The process id the holder wrote, when another one holds the lock.
    std::optional<pid_t> holder() const;

private:
    int m_descriptor = -1;
    State m_state = State::unwritable;
    QString m_error;
};

} // namespace quillmere
