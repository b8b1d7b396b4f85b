#pragma once

#include "Platform/Sysctl/KernelNames.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace quillmere {

// Reads of the kernel's named values (see KernelNames for where they come
// from). A read never fails: an unknown or unfit name gives absent. Holds only
// its system root; any thread may use it.
class Sysctl {
public:
    explicit Sysctl(SystemRoot root);

    // A name holding a 32-bit integer ("hw.optional.arm64", "hw.nperflevels"),
    // widened with its sign.
    std::optional<std::int64_t> integer(const QString& name) const;

    // A name holding text ("hw.model", "machdep.cpu.brand_string"), without
    // its terminating zero byte; absent as well when the value has no bytes.
    std::optional<QString> string(const QString& name) const;

    // The names as they are now, read once (see KernelNames::snapshot): for
    // reading many names together.
    Sysctl snapshot() const;

private:
    explicit Sysctl(KernelNames names);

    KernelNames m_names;
};

} // namespace quillmere
