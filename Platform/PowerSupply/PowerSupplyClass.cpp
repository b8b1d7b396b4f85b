#include "Platform/PowerSupply/PowerSupplyClass.h"

#include "Platform/SystemRoot/SystemFile.h"


#include <QFile>

#include <algorithm>
#include <memory>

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
    // Listed directly, one read of the folder: its entries say their kind, so
    // only a link (the kernel's layout) or an entry of unknown kind is looked
    // at again, to follow it to a folder; a dangling link is no supply.
    const std::unique_ptr<DIR, int (*)(DIR*)> listing(
        ::opendir(QFile::encodeName(m_root.path(classFolder)).constData()), &::closedir);
    if (!listing)
        return names;
    const int folder = ::dirfd(listing.get());
    while (const dirent* entry = ::readdir(listing.get())) {
        const QString name = QFile::decodeName(entry->d_name);
        if (!isSupplyName(name))
            continue;
        struct stat status {};
        const bool isFolder = entry->d_type == DT_DIR
            || ((entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN)
                && ::fstatat(folder, entry->d_name, &status, 0) == 0 && S_ISDIR(status.st_mode));
        if (isFolder)
            names << name;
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
