#pragma once

#include <unistd.h>

#include <utility>

namespace quillmere {

// An open file descriptor, closed on every path out of its scope.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd = -1)
        : m_fd(fd)
    {
    }
    ~FileDescriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    FileDescriptor(FileDescriptor&& other) noexcept
        : m_fd(std::exchange(other.m_fd, -1))
    {
    }
    FileDescriptor& operator=(FileDescriptor&& other) noexcept
    {
        FileDescriptor old(std::exchange(m_fd, std::exchange(other.m_fd, -1)));
        return *this;
    }

    // The descriptor; negative when opening failed.
    int get() const { return m_fd; }

private:
    int m_fd;
};

} // namespace quillmere
