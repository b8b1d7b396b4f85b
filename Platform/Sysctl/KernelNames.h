#pragma once

#include "Platform/SystemRoot/SystemRoot.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>

namespace quillmere {

// The kernel's named values (sysctl) of the machine being read, from the file
// "sysctl/names.txt" under the system root. The file holds what `sysctl -a`
// prints: one name a line, then ": ", then the value as text to the end of the
// line, for example
//     hw.model: Mac15,12
//     hw.nperflevels: 2
// Lines without ": " are passed over; when a name repeats, its first line counts.
class KernelNames {
public:
    explicit KernelNames(SystemRoot root);

    // The names as they are now, from one read of the file: looking up many
    // names in a snapshot reads the file once, and its values never change.
    // A missing file gives a snapshot without names.
    KernelNames snapshot() const;

    // As reading the name into a 4-byte integer: the value when it is a decimal
    // integer that fits 32 signed bits; none for an unknown name or any other value.
    std::optional<std::int32_t> int32(const QString& name) const;

    // As reading the name into a buffer of the size it asks for: the value's
    // UTF-8 bytes followed by the terminating zero byte the kernel keeps after
    // a text; none for an unknown name.
    std::optional<QByteArray> bytes(const QString& name) const;

private:
    std::optional<QByteArray> listing() const;
    std::optional<QByteArray> value(const QString& name) const;

    SystemRoot m_root;
    std::optional<QByteArray> m_listing; // a snapshot's file contents
};

} // namespace quillmere
