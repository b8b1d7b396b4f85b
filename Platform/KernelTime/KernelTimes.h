#pragma once

#include "Platform/SystemRoot/SystemRoot.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace quillmere {

// A kernel time value as the kernel hands it out: whole seconds since 1970
// and microseconds.
struct KernelTimeValue {
    std::int64_t seconds = 0;
    std::int32_t microseconds = 0;
    friend bool operator==(const KernelTimeValue&, const KernelTimeValue&) = default;
};

// The kernel's named time values ("kern.boottime", "kern.sleeptime" …) of the
// machine being read, as reading them by name into a time value gives them.
//
// The boot time is Linux's own figure: the "btime" line of "proc/stat" under
// the system root. Every other name is a figure only macOS has; it comes from
// the kernel-name dump "sysctl/names.txt" (see KernelNames), in the form
// `sysctl -a` prints a time value:
//     kern.sleeptime: { sec = 1797316241, usec = 412803 } Tue Dec 15 07:30:41 2026
class KernelTimes {
public:
    explicit KernelTimes(SystemRoot root);

    // None when the name is unknown, its value is not a time value or its
    // seconds lie outside the years 1 to 9999.
    std::optional<KernelTimeValue> read(const QString& name) const;

private:
    std::optional<KernelTimeValue> bootTime() const;

    SystemRoot m_root;
};

} // namespace quillmere
