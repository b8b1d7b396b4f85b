#pragma once

#include "Platform/SystemRoot/SystemRoot.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace quillmere {

// The kernel's power supplies of a Linux machine, "sys/class/power_supply/"
// under the system root: one folder per supply (a battery, the mains adapter,
// a USB port's power, a wireless mouse's battery), one small file per
// attribute ("type", "status", "charge_now" …). Reads afresh on every call;
// the root keeps the attribute files open between calls (SystemRoot::readKept),
// so a copy costs nothing. Any thread may use it.
class PowerSupplyClass {
public:
    explicit PowerSupplyClass(SystemRoot root);

    // The supplies' names in code-point order ("BAT0" before "BAT1"). Only
    // names that can be nothing but a supply's own folder are listed; empty
    // when the class folder is missing.
    QStringList names() const;

    // An attribute's text without its line feed; none when the supply or the
    // attribute is missing, unreadable, no regular file or longer than the
    // kernel ever writes one. The supply must be one of names().
    std::optional<QString> text(const QString& supply, const QString& attribute) const;

    // An attribute that holds a whole decimal number; none for anything else.
    std::optional<std::int64_t> number(const QString& supply, const QString& attribute) const;

    // Whether a name is a plain supply name: letters, digits and "._:+-@",
    // not starting with a dot, so it can never climb out of the class folder.
    static bool isSupplyName(const QString& name);

private:
    // The attribute's contents without the kernel's closing line feed.
    std::optional<QByteArray> line(const QString& supply, const QString& attribute) const;

    SystemRoot m_root;
};

} // namespace quillmere
