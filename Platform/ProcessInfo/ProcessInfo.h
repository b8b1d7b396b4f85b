#pragma once

#include "Platform/SystemRoot/SystemRoot.h"

#include <compare>
#include <cstdint>

namespace quillmere {

// A version of the operating system: 26.4.0 is major 26, minor 4, patch 0.
struct OperatingSystemVersion {
    std::int64_t majorVersion = 0;
    std::int64_t minorVersion = 0;
    std::int64_t patchVersion = 0;
    friend auto operator<=>(const OperatingSystemVersion&, const OperatingSystemVersion&) = default;
};

// What the process-information service says about the system being read. The
// version comes from "/System/Library/CoreServices/SystemVersion.plist" under
// the system root, whose "ProductVersion" holds it as text ("26.4", "26.4.1").
class ProcessInfo {
public:
    explicit ProcessInfo(SystemRoot root);

    // The system's version; 0.0.0 when the file is missing, is no property
    // list or holds no readable "ProductVersion" (missing parts count as 0).
    OperatingSystemVersion operatingSystemVersion() const;

    // Whether the system is at least the given version.
    bool isOperatingSystemAtLeast(const OperatingSystemVersion& version) const;

private:
    SystemRoot m_root;
};

} // namespace quillmere
