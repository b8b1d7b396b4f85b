#pragma once

#include "Platform/SystemRoot/SystemRoot.h"

#include <sys/types.h>

#include <cstdint>

namespace quillmere {

// The short names the kernel keeps for processes, from "proc/<pid>/comm"
// under the system root (the live process table with the default root).
class ProcessShortNames {
public:
    explicit ProcessShortNames(SystemRoot root);

    // As the process-name call: copies the process's short name into buffer,
    // at most size - 1 bytes followed by a zero byte, and returns the number of
    // name bytes copied; 0 when there is no such process, its name is empty or
    // cannot be read, or the buffer has no room.
    int procName(pid_t pid, char* buffer, std::uint32_t size) const;

private:
    SystemRoot m_root;
};

} // namespace quillmere
