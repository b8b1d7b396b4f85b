/*
 * Lists the power supplies in the power_supply class folder beneath a system root and reads their
 * one-line attribute files. names() and look() both list the folder through entries(), which keeps
 * only entries whose names pass isSupplyName and that lead to a folder. look() also updates a
 * Memory shared by the class and its copies under one mutex: a supply with the same entry inode
 * and folder stamp keeps its generation, a changed one gets a new generation once it has settled,
 * and one no longer listed is dropped. A Look holds the generation of each supply it vouched for,
 * and its line() uses that to answer a remembered missing attribute without reading, to ask the
 * kept files with a lighter check, or to fall back to a plain read once the generation has moved
 * on.
 */
#include "Platform/PowerSupply/PowerSupplyClass.h"

#include "Platform/SystemRoot/FileDescriptor.h"
#include "Platform/SystemRoot/FileStamp.h"
#include "Platform/SystemRoot/SystemFile.h"

#include <QFile>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstring>
#include <mutex>
#include <set>

#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>

namespace quillmere {
namespace {

// A path beneath the root; m_root.path maps it to the real folder, and attributePath builds on it.
const QString classFolder = QStringLiteral("/sys/class/power_supply");

// The kernel writes an attribute into one page at most.
constexpr qint64 maximumAttributeSize = 4096;

// Kernel names are short; a longer one is not a supply's.
constexpr qsizetype maximumNameLength = 255;

// A maker's driver adds these to a battery the kernel has already made.
bool mayComeLater(const QString& attribute)
{
    // Look::line does not remember such an attribute as missing in the kernel's folder, since it
    // may still appear under the same generation.
    return attribute.startsWith(QLatin1String("charge_control_"));
}

} // namespace

// What the class and its copies remember of each supply.
struct PowerSupplyClass::Memory {
    // One sighting of a supply; the sets below hold only while its generation lasts.
    struct Supply {
        // Compared with the number a Look took, so a Look never trusts facts from a later
        // sighting.
        std::uint64_t generation = 0;
        // The inode of the entry in the class folder, which in the kernel's layout is the link,
        // not the folder.
        std::uint64_t entryInode = 0;
        // Taken only outside the kernel's folder, so two kernel entries compare equal on this
        // field as none.
        std::optional<FileStamp> folder; // none in the kernel's folder
        // Attributes found absent; Look::line answers these with none without touching the file
        // system.
        std::set<QString> missing;
        // Attributes read under this generation: their kept files stand.
        std::set<QString> seen;
    };

    std::mutex lock;
    // Found once with fstatfs and kept; none until the class folder has been opened.
    std::optional<bool> kernel; // whether the class folder is the kernel's
    std::map<QString, Supply> supplies;
    // Starts at 1 and only grows, so a supply that is dropped and seen again never reuses a
    // generation a Look still holds.
    std::uint64_t nextGeneration = 1;
};

PowerSupplyClass::PowerSupplyClass(SystemRoot root, std::chrono::nanoseconds settled)
    : m_root(std::move(root))
    , m_settled(settled)
    , m_memory(std::make_shared<Memory>())
{
}

// "BAT0" and "AC" pass; a leading dot rules out "." and "..", and a slash fails the character
// test, so a name cannot lead out of the class folder.
bool PowerSupplyClass::isSupplyName(const QString& name)
{
    if (name.isEmpty() || name.size() > maximumNameLength || name.startsWith(u'.'))
        return false;
    return std::all_of(name.cbegin(), name.cend(), [](QChar c) {
        const char16_t u = c.unicode();
        return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9')
            || QStringView(u"._:+-@").contains(c);
    });
}

std::vector<PowerSupplyClass::Entry> PowerSupplyClass::entries(const std::function<void(int, Entry&)>& lookAt,
                                                               std::optional<bool>& kernel) const
{
    std::vector<Entry> found;
    // Listed with the kernel's directory call, without the size query of a
    // directory stream: the entries say their kind, so only a link (the
    // kernel's layout) or an entry of unknown kind is looked at again, to
    // follow it to a folder; a dangling link is no supply.
    const FileDescriptor folder(
        ::open(QFile::encodeName(m_root.path(classFolder)).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    // A folder that cannot be opened gives an empty list and leaves kernel as it was.
    if (folder.get() < 0)
        return found;
    if (!kernel) {
        struct statfs volume {};
        // Only a sysfs volume counts as the kernel's; a folder of plain files under a test root
        // does not.
        kernel = ::fstatfs(folder.get(), &volume) == 0 && volume.f_type == SYSFS_MAGIC;
    }
    alignas(dirent64) std::array<char, 4096> buffer;
    for (;;) {
        const ssize_t count = ::getdents64(folder.get(), buffer.data(), buffer.size());
        // An interrupted call is retried; 0 ends the listing and any other error stops with what
        // has been found so far.
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            break;
        for (std::size_t at = 0; at < std::size_t(count);) {
            dirent64 entry;
            // Only the fixed part of the record is copied, since a record is only d_reclen bytes
            // long and is often shorter than a whole dirent64.
            std::memcpy(&entry, buffer.data() + at, offsetof(dirent64, d_name));
            const char* rawName = buffer.data() + at + offsetof(dirent64, d_name);
            at += entry.d_reclen;
            // A folder is known at once; a link or an entry of unknown kind may lead to one, and
            // lookAt settles which.
            Entry supply {QFile::decodeName(rawName), std::uint64_t(entry.d_ino),
                          entry.d_type == DT_DIR || entry.d_type == DT_LNK || entry.d_type == DT_UNKNOWN,
                          entry.d_type == DT_DIR};
            if (!supply.maybeFolder || !isSupplyName(supply.name))
                continue;
            // lookAt sets entry.folder; only entries it marks as folders are kept.
            lookAt(folder.get(), supply);
            if (supply.folder)
                found.push_back(std::move(supply));
        }
    }
    return found;
}

QStringList PowerSupplyClass::names() const
{
    std::optional<bool> kernel;
    const auto found = entries(
        [](int folder, Entry& entry) {
            struct stat status {};
            // fstatat with no flags follows the link, so a dangling link or a link to a file is
            // dropped.
            if (!entry.folder)
                entry.folder = ::fstatat(folder, QFile::encodeName(entry.name).constData(), &status, 0) == 0
                    && S_ISDIR(status.st_mode);
        },
        kernel);
    QStringList names;
    for (const Entry& entry : found)
        names << entry.name;
    // getdents64 gives no set order, so the names are sorted.
    std::sort(names.begin(), names.end());
    return names;
}

PowerSupplyClass::Look PowerSupplyClass::look() const
{
    Look look(*this);
    std::optional<bool> kernel;
    {
        const std::lock_guard hold(m_memory->lock);
        // Copied out so the listing below runs without the lock.
        kernel = m_memory->kernel;
    }
    // Looked at without the lock: a folder can take its time to answer.
    std::map<QString, std::optional<FileStamp>> stamps;
    const auto found = entries(
        [&](int folder, Entry& entry) {
            // An entry of the kernel's that is the one remembered needs no
            // second look: the kernel never points a supply's link elsewhere.
            if (kernel.value_or(false)) {
                const std::lock_guard hold(m_memory->lock);
                const auto known = m_memory->supplies.find(entry.name);
                // The link's inode matching the remembered one shows that the same link is still
                // in place.
                if (known != m_memory->supplies.end() && known->second.entryInode == entry.inode) {
                    entry.folder = true;
                    return;
                }
            }
            struct stat status {};
            if (::fstatat(folder, QFile::encodeName(entry.name).constData(), &status, 0) != 0
                || !S_ISDIR(status.st_mode)) {
                entry.folder = false;
                return;
            }
            entry.folder = true;
            // Only a folder outside the kernel's gets a stamp, since only there can it change in
            // place.
            if (!kernel.value_or(false))
                stamps.emplace(entry.name, FileStamp::of(status));
        },
        kernel);

    const std::lock_guard hold(m_memory->lock);
    // Kept for later calls and for Look::line, which reads it to decide whether a charge_control_
    // file may still come.
    if (kernel)
        m_memory->kernel = kernel;
    for (const Entry& entry : found) {
        look.m_names << entry.name;
        const auto stamp = stamps.find(entry.name);
        const std::optional<FileStamp> folderStamp = stamp != stamps.end() ? stamp->second : std::nullopt;
        auto known = m_memory->supplies.find(entry.name);
        const bool same = known != m_memory->supplies.end() && known->second.entryInode == entry.inode
            && known->second.folder == folderStamp;
        if (same) {
            // The existing generation is kept, so the seen and missing sets carry over to this
            // Look.
            look.m_vouched.emplace(entry.name, known->second.generation);
            continue;
        }
        // Remembered from now on, once the folder has settled; until then
        // every attribute is looked for afresh.
        const bool settled = kernel.value_or(false) || (folderStamp && folderStamp->hasSettled(m_settled));
        if (!settled) {
            if (known != m_memory->supplies.end())
                m_memory->supplies.erase(known);
            continue;
        }
        Memory::Supply supply;
        // A fresh Supply starts with empty seen and missing sets, so facts from the old sighting
        // are dropped.
        supply.generation = m_memory->nextGeneration++;
        supply.entryInode = entry.inode;
        supply.folder = folderStamp;
        look.m_vouched.emplace(entry.name, supply.generation);
        m_memory->supplies.insert_or_assign(entry.name, std::move(supply));
    }
    // A supply that has gone is forgotten.
    for (auto it = m_memory->supplies.begin(); it != m_memory->supplies.end();) {
        if (look.m_names.contains(it->first))
            ++it;
        else
            it = m_memory->supplies.erase(it);
    }
    std::sort(look.m_names.begin(), look.m_names.end());
    return look;
}

QString PowerSupplyClass::attributePath(const QString& supply, const QString& attribute)
{
    return classFolder + u'/' + supply + u'/' + attribute;
}

// Only one line feed is removed: "Full\n" gives "Full" and "\n\n" gives "\n".
std::optional<QByteArray> PowerSupplyClass::withoutLineFeed(std::optional<QByteArray> contents)
{
    // The kernel ends every value with one line feed.
    if (contents && contents->endsWith('\n'))
        contents->chop(1);
    return contents;
}

std::optional<QByteArray> PowerSupplyClass::line(const QString& supply, const QString& attribute) const
{
    if (!isSupplyName(supply))
        return std::nullopt;
    // The name is checked first so that the path stays inside the class folder; reads stop at one
    // page.
    return withoutLineFeed(m_root.readKept(attributePath(supply, attribute), maximumAttributeSize));
}

std::optional<QString> PowerSupplyClass::text(const QString& supply, const QString& attribute) const
{
    const auto contents = line(supply, attribute);
    return contents ? std::optional<QString>(QString::fromUtf8(*contents)) : std::nullopt;
}

std::optional<std::int64_t> PowerSupplyClass::number(const QString& supply, const QString& attribute) const
{
    const auto contents = line(supply, attribute);
    // Text that is not a decimal number gives none, like a missing file.
    return contents ? SystemFile::decimal<std::int64_t>(*contents) : std::nullopt;
}

std::optional<QByteArray> PowerSupplyClass::Look::line(const QString& supply, const QString& attribute) const
{
    if (!isSupplyName(supply))
        return std::nullopt;
    Memory& memory = *m_supplies.m_memory;
    const QString path = attributePath(supply, attribute);
    const auto vouched = m_vouched.find(supply);
    // A supply that this Look did not vouch for is read as the class reads it.
    if (vouched == m_vouched.end())
        return m_supplies.line(supply, attribute);

    KeptFiles::Check check = KeptFiles::Check::path;
    bool kernel = false;
    {
        const std::lock_guard hold(memory.lock);
        const auto known = memory.supplies.find(supply);
        // Another look() has renewed or dropped the supply since this Look was taken, so its
        // memory no longer applies.
        if (known == memory.supplies.end() || known->second.generation != vouched->second)
            return m_supplies.line(supply, attribute);
        if (known->second.missing.contains(attribute))
            return std::nullopt;
        // Already read under this generation, so the kept file can be taken on the Look's word.
        if (known->second.seen.contains(attribute))
            check = KeptFiles::Check::vouched;
        kernel = memory.kernel.value_or(false);
    }
    // Read without the lock, then the generation is checked again before anything is recorded.
    KeptFiles::Found found = m_supplies.m_root.findKept(path, maximumAttributeSize, check);
    const std::lock_guard hold(memory.lock);
    const auto known = memory.supplies.find(supply);
    if (known != memory.supplies.end() && known->second.generation == vouched->second) {
        // On the kernel's folder a missing charge_control_ attribute is not recorded, so a later
        // read looks for it again.
        if (found.missing && !(kernel && mayComeLater(attribute)))
            known->second.missing.insert(attribute);
        else if (found.contents)
            known->second.seen.insert(attribute);
    }
    return withoutLineFeed(std::move(found.contents));
}

std::optional<QString> PowerSupplyClass::Look::text(const QString& supply, const QString& attribute) const
{
    const auto contents = line(supply, attribute);
    return contents ? std::optional<QString>(QString::fromUtf8(*contents)) : std::nullopt;
}

std::optional<std::int64_t> PowerSupplyClass::Look::number(const QString& supply, const QString& attribute) const
{
    const auto contents = line(supply, attribute);
    return contents ? SystemFile::decimal<std::int64_t>(*contents) : std::nullopt;
}

} // namespace quillmere
