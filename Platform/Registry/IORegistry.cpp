#include "Platform/Registry/IORegistry.h"

#include "Platform/PropertyList/PropertyList.h"

namespace quillmere {
namespace {

const QString childrenKey = QStringLiteral("IORegistryEntryChildren");

IORegistryEntry entryFrom(const QVariant& dumped)
{
    if (dumped.metaType().id() != QMetaType::QVariantMap)
        return {dumped, {}};
    QVariantMap properties = dumped.toMap();
    const QVariant children = properties.take(childrenKey);
    IORegistryEntry entry {properties, {}};
    if (children.metaType().id() == QMetaType::QVariantList) {
        for (const QVariant& child : children.toList())
            entry.children.push_back(entryFrom(child));
    }
    return entry;
}

} // namespace

IORegistry::IORegistry(SystemRoot root)
    : m_root(std::move(root))
{
}

std::vector<IORegistryEntry> IORegistry::matchingServices(const QString& className) const
{
    // A class name names a file; it must not reach into other folders.
    if (className.isEmpty() || className.contains(u'/') || className.startsWith(u'.'))
        return {};
    const auto dump = PropertyList::readFile(m_root.path(QStringLiteral("/ioreg/") + className + QStringLiteral(".plist")));
    if (!dump || dump->metaType().id() != QMetaType::QVariantList)
        return {};
    std::vector<IORegistryEntry> services;
    for (const QVariant& service : dump->toList())
        services.push_back(entryFrom(service));
    return services;
}

} // namespace quillmere
