#include "Platform/PowerSupply/PowerSupplyClass.h"

#include "Platform/SystemRoot/FileDescriptor.h"
#include "Platform/SystemRoot/SystemFile.h"


#include <QFile>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstddef>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

namespace quillmere {
namespace {

const QString classFolder = QStringLiteral("/sys/class/power_supply");

// The kernel writes an attribute into one page at most.
constexpr qint64 maximumAttributeSize = 4096;

// Kernel names are short; a longer one is not a supply's.
constexpr qsizetype maximumNameLength = 255;

} // namespace

PowerSupplyClass::PowerSupplyClass(SystemRoot root)
    : m_root(std::move(root))
{
}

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

QStringList PowerSupplyClass::names() const
{
    QStringList names;
    // Listed with the kernel's directory call, without the size query of a
    // directory stream: the entries say their kind, so only a link (the
    // kernel's layout) or an entry of unknown kind is looked at again, to
    // follow it to a folder; a dangling link is no supply.
    const FileDescriptor folder(
        ::open(QFile::encodeName(m_root.path(classFolder)).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.get() < 0)
        return names;
    alignas(dirent64) std::array<char, 4096> buffer;
    for (;;) {
        const ssize_t count = ::getdents64(folder.get(), buffer.data(), buffer.size());
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            break;
        for (std::size_t at = 0; at < std::size_t(count);) {
            dirent64 entry;
            std::memcpy(&entry, buffer.data() + at, offsetof(dirent64, d_name));
            const char* rawName = buffer.data() + at + offsetof(dirent64, d_name);
            at += entry.d_reclen;
            const QString name = QFile::decodeName(rawName);
            if (!isSupplyName(name))
                continue;
            struct stat status {};
            const bool isFolder = entry.d_type == DT_DIR
                || ((entry.d_type == DT_LNK || entry.d_type == DT_UNKNOWN)
                    && ::fstatat(folder.get(), rawName, &status, 0) == 0 && S_ISDIR(status.st_mode));
            if (isFolder)
                names << name;
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::optional<QByteArray> PowerSupplyClass::line(const QString& supply, const QString& attribute) const
{
    if (!isSupplyName(supply))
        return std::nullopt;
    auto contents = m_root.readKept(classFolder + u'/' + supply + u'/' + attribute, maximumAttributeSize);
    // The kernel ends every value with one line feed.
    if (contents && contents->endsWith('\n'))
        contents->chop(1);
    return contents;
}

std::optional<QString> PowerSupplyClass::text(const QString& supply, const QString& attribute) const
{
    const auto contents = line(supply, attribute);
    return contents ? std::optional<QString>(QString::fromUtf8(*contents)) : std::nullopt;
}

std::optional<std::int64_t> PowerSupplyClass::number(const QString& supply, const QString& attribute) const
{
    const auto contents = line(supply, attribute);
    return contents ? SystemFile::decimal<std::int64_t>(*contents) : std::nullopt;
}

} // namespace quillmere
