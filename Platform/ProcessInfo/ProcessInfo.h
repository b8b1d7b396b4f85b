#pragma once

#include "Platform/SystemRoot/SystemRoot.h"

#include <QString>
#include <QVariantMap>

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

    // The version as people read it: "Version 26.4.1 (Build 25E253)". Where the
    // root holds no such file (a Linux machine), the system's own product name.
    QString operatingSystemVersionString() const;

    // Whether the system is at least the given version.
    bool isOperatingSystemAtLeast(const OperatingSystemVersion& version) const;

private:
    QVariantMap systemVersion() const;

    SystemRoot m_root;
};

} // namespace quillmere
