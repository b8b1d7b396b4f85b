/*
 * Wraps an IORegistry built from a system root and turns the entries its class lookups return into
 * property dictionaries. Each lookup asks the registry afresh, and every entry passes through
 * properties(), so callers see only entries whose table is a map.
 */
#include "QuillmereHardware/Registry.h"

namespace quillmere {

Registry::Registry(SystemRoot root)
    : m_registry(std::move(root))
{
}

std::optional<PropertyDictionary> Registry::properties(const IORegistryEntry& entry)
{
    // Only a QVariantMap table becomes a dictionary; any other type, including an invalid variant,
    // gives none.
    if (entry.properties.metaType().id() != QMetaType::QVariantMap)
        return std::nullopt;
    return PropertyDictionary(entry.properties.toMap());
}

std::vector<PropertyDictionary> Registry::services(const QString& className) const
{
    std::vector<PropertyDictionary> result;
    for (const IORegistryEntry& service : m_registry.matchingServices(className)) {
        if (auto dictionary = properties(service))
            result.push_back(std::move(*dictionary));
    }
    return result;
}

std::vector<PropertyDictionary> Registry::children(const QString& ofServices) const
{
    std::vector<PropertyDictionary> result;
    for (const IORegistryEntry& service : m_registry.matchingServices(ofServices)) {
        for (const IORegistryEntry& child : service.children) {
            if (auto dictionary = properties(child))
                result.push_back(std::move(*dictionary));
        }
    }
    return result;
}

std::optional<PropertyDictionary> Registry::firstService(const QString& className) const
{
    const auto services = m_registry.matchingServices(className);
    if (services.empty())
        return std::nullopt;
    // Only the front entry is tried: if its table is not a map, none comes back even when a later
    // service's table would be one.
    return properties(services.front());
}

} // namespace quillmere
