/*
 * Builds I/O registry entries from property-list dumps read through the system root, either every
 * service of a class or one entry found by plane and path. Both lookups turn dumped values into
 * entries with entryFrom, which takes the children key out of a dictionary and recurses into it.
 * On a root that is no Mac, the battery class is answered from the kernel's power supplies instead
 * of a dump. A bad name or a dump of the wrong shape gives an empty result, not an error.
 */
#include "Platform/Registry/IORegistry.h"

#include "Platform/PowerSupply/PowerSupplyBattery.h"

#include <QRegularExpression>

namespace quillmere {
namespace {

const QString childrenKey = QStringLiteral("IORegistryEntryChildren");
const QString batteryClass = QStringLiteral("AppleSmartBattery");

IORegistryEntry entryFrom(const QVariant& dumped)
{
    // A value that is not a dictionary is kept unchanged as the properties and gets no children;
    // callers treat such an entry as unusable.
    if (dumped.metaType().id() != QMetaType::QVariantMap)
        return {dumped, {}};
    QVariantMap properties = dumped.toMap();
    const QVariant children = properties.take(childrenKey);
    IORegistryEntry entry {properties, {}};
    // Children that are not a list are dropped, but the key is taken out of the properties either
    // way.
    if (children.metaType().id() == QMetaType::QVariantList) {
        for (const QVariant& child : children.toList())
            entry.children.push_back(entryFrom(child));
    }
    return entry;
}

// "<Plane>:/<component>/…": letters for the plane, and path components that
// can only name something inside that plane's folder.
std::optional<QString> dumpOfPath(const QString& path)
{
    static const QRegularExpression form(QStringLiteral("\\A([A-Za-z]+):/([^\\x00]+)\\z"));
    const auto match = form.match(path);
    if (!match.hasMatch())
        return std::nullopt;
    // Refusing empty, "." and ".." components keeps the file inside the plane's folder:
    // "IODeviceTree:/a/../b" gives none, while "IODeviceTree:/product" becomes
    // "/ioreg/IODeviceTree/product.plist".
    const QStringList components = match.captured(2).split(u'/');
    for (const QString& component : components) {
        if (component.isEmpty() || component == QLatin1String(".") || component == QLatin1String(".."))
            return std::nullopt;
    }
    return QStringLiteral("/ioreg/") + match.captured(1) + u'/' + components.join(u'/') + QStringLiteral(".plist");
}

} // namespace

IORegistry::IORegistry(SystemRoot root)
    : m_root(root)
    , m_supplies(std::move(root))
{
}

std::vector<IORegistryEntry> IORegistry::matchingServices(const QString& className) const
{
    // A class name names a file; it must not reach into other folders.
    if (className.isEmpty() || className.contains(u'/') || className.startsWith(u'.'))
        return {};
    // A Linux machine has no registry: its battery service is made from the
    // kernel's power supplies instead.
    if (className == batteryClass && !m_root.isMac()) {
        if (auto battery = PowerSupplyBattery::service(m_supplies))
            return {IORegistryEntry {std::move(*battery), {}}};
        return {};
    }
    const auto dump = m_root.propertyList(QStringLiteral("/ioreg/") + className + QStringLiteral(".plist"));
    if (!dump || dump->metaType().id() != QMetaType::QVariantList)
        return {};
    std::vector<IORegistryEntry> services;
    for (const QVariant& service : dump->toList())
        services.push_back(entryFrom(service));
    return services;
}

std::optional<IORegistryEntry> IORegistry::entryFromPath(const QString& path) const
{
    const auto dumpPath = dumpOfPath(path);
    if (!dumpPath)
        return std::nullopt;
    auto dump = m_root.propertyList(*dumpPath);
    if (!dump)
        return std::nullopt;
    if (dump->metaType().id() == QMetaType::QVariantList) {
        const QVariantList entries = dump->toList();
        // An array must hold exactly one entry; an empty array or one with several entries gives
        // none.
        if (entries.size() != 1)
            return std::nullopt;
        dump = entries.first();
    }
    return entryFrom(*dump);
}

} // namespace quillmere
