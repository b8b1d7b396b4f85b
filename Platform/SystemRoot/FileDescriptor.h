#pragma once

#include <unistd.h>

namespace quillmere {

// An open file descriptor, closed on every path out of its scope.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd)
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

    // The descriptor; negative when opening failed.
    int get() const { return m_fd; }

private:
    int m_fd;
};

} // namespace quillmere
