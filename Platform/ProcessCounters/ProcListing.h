#pragma once

#include <sys/types.h>

#include <optional>
#include <vector>

namespace quillmere {

// The numbered entries of a folder of the process table ("proc" lists the
// processes, "proc/<pid>/task" a process's threads), read with the kernel's
// directory call straight into a buffer that grows until a whole listing fits:
// a plain directory stream asks its size first and reads 32 kB a call. Owns
// only its buffer; one thread at a time.
class ProcListing {
public:
    // The numbers named by the entries of the open folder, from its position
    // on (its start when just opened), lowest first; none when it cannot be
    // read. kernel says the folder is the kernel's own: its listing then
    // ends where a call leaves room for another entry, and needs no last,
    // empty call to tell.
    std::optional<std::vector<pid_t>> numbers(int folder, bool kernel);

    // Whether an open folder is the kernel's process table.
    static bool isKernels(int folder);

private:
    std::vector<char> m_buffer;
};

} // namespace quillmere
