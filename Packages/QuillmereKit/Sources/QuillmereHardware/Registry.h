#pragma once

#include "QuillmereHardware/PropertyDictionary.h"

#include "Platform/Registry/IORegistry.h"

#include <optional>
#include <vector>

namespace quillmere {

// Lookups in the I/O registry of the machine being read (see IORegistry for
// where it comes from). A lookup never fails: what cannot be read is left out.
// Holds only its system root; any thread may use it.
class Registry {
public:
    explicit Registry(SystemRoot root);

    // The property dictionary of one entry; absent when its table is not a
    // dictionary (the copy failed).
    static std::optional<PropertyDictionary> properties(const IORegistryEntry& entry);

    // The properties of every service of a class, in iteration order; a
    // service whose properties cannot be copied is left out.
    std::vector<PropertyDictionary> services(const QString& className) const;

    // The properties of the children (service plane) of every service of a
    // class: the first service's children first, each in iteration order;
    // children whose properties cannot be copied are left out.
    std::vector<PropertyDictionary> children(const QString& ofServices) const;

    // The properties of the first service of a class; absent when there is no
    // such service or its properties cannot be copied.
    std::optional<PropertyDictionary> firstService(const QString& className) const;

private:
    IORegistry m_registry;
};

} // namespace quillmere
