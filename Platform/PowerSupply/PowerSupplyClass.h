#pragma once

#include "Platform/SystemRoot/SystemRoot.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace quillmere {

// The kernel's power supplies of a Linux machine, "sys/class/power_supply/"
// under the system root: one folder per supply (a battery, the mains adapter,
// a USB port's power, a wireless mouse's battery), one small file per
// attribute ("type", "status", "charge_now" …). Reads afresh on every call;
// the root keeps the attribute files open between calls (SystemRoot::readKept),
// so a copy costs nothing. Any thread may use it.
//
// A look (look()) reads many attributes at once and is what a reader of the
// supplies' figures takes every minute. It remembers, for the class and its
// copies, which attributes a supply lacks, so that a missing file is not
// looked for again and again while it cannot have appeared:
// - in the kernel's folder, while the supply's entry in the class folder is
//   the same (a device the kernel makes again is a new entry), except the
//   charge-control attributes, which a laptop's maker driver can add to a
//   battery that is already there;
// - in any other folder (a fixture standing in for the kernel's, where files
//   can come at any time), while the supply's folder is unchanged, which a
//   file made, removed or put in place of another changes. Such a folder is
//   trusted only once it has stood unchanged for a while, so that a change in
//   the same tick of the file system's clock cannot pass unseen; its files
//   kept open are then read without looking at each path again.
class PowerSupplyClass {
public:
    // How long a folder that is not the kernel's must have stood unchanged:
    // well beyond the coarsest clock a file system stamps changes with.
    static constexpr std::chrono::nanoseconds settledAfter = std::chrono::seconds(2);

    explicit PowerSupplyClass(SystemRoot root, std::chrono::nanoseconds settled = settledAfter);

    // The supplies as they stand at one moment, for reading many attributes:
    // the class folder listed once and each supply's folder looked at once.
    // Reads afresh what the moment cannot vouch for. Used by one thread, while
    // its class lives.
    class Look {
    public:
        // As PowerSupplyClass::names() at the moment of the look.
        const QStringList& names() const { return m_names; }
        // As PowerSupplyClass::text() and number(); a supply needs not be one of names().
        std::optional<QString> text(const QString& supply, const QString& attribute) const;
        std::optional<std::int64_t> number(const QString& supply, const QString& attribute) const;

    private:
        friend class PowerSupplyClass;
        explicit Look(const PowerSupplyClass& supplies)
            : m_supplies(supplies)
        {
        }
        std::optional<QByteArray> line(const QString& supply, const QString& attribute) const;

        const PowerSupplyClass& m_supplies;
        QStringList m_names;
        // The supplies whose remembered attributes hold at this moment, with
        // the generation of what is remembered of each.
        std::map<QString, std::uint64_t> m_vouched;
    };

    Look look() const;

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
    struct Memory;
    struct Entry {
        QString name;
        std::uint64_t inode = 0; // the entry's own, a link's rather than its target's
        bool maybeFolder = false; // a folder, a link or of unknown kind
        bool folder = false; // known to be a folder
    };

    // The class folder's supply entries, unsorted; empty when it is missing.
    // Sets kernel when the folder could be opened.
    std::vector<Entry> entries(const std::function<void(int folder, Entry&)>& lookAt,
                               std::optional<bool>& kernel) const;
    static QString attributePath(const QString& supply, const QString& attribute);
    // An attribute's contents without its line feed, read as text() and number() read it.
    std::optional<QByteArray> line(const QString& supply, const QString& attribute) const;
    // The attribute's contents without the kernel's closing line feed.
    static std::optional<QByteArray> withoutLineFeed(std::optional<QByteArray> contents);

    SystemRoot m_root;
    std::chrono::nanoseconds m_settled;
    std::shared_ptr<Memory> m_memory;
};

} // namespace quillmere
