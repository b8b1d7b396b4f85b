#pragma once

#include "Platform/PowerSupply/PowerSupplyClass.h"
#include "Platform/SystemRoot/SystemRoot.h"

#include <QString>
#include <QVariant>

#include <optional>
#include <vector>

namespace quillmere {

// One entry of the I/O registry, as a copy taken from a dump.
struct IORegistryEntry {
    // The entry's property table as the registry would copy it: a QVariantMap
    // for a sound entry; any other value stands for a table that cannot be
    // copied (the caller treats it as unusable).
    QVariant properties;
    // The entry's children in the service plane, in iteration order.
    std::vector<IORegistryEntry> children;
};

// The I/O registry of the machine being read, from the dumps stored under the
// system root: "ioreg/<ClassName>.plist" holds what `ioreg -a -r -c <ClassName>`
// prints, a property list (XML or binary) whose top level is an array with one
// dictionary per service of the class, in the registry's iteration order. A
// service's children sit in its "IORegistryEntryChildren" array (and so on
// down); that key is not one of the service's own properties.
//
// On a Linux machine (a system root that is no Mac) the battery's service,
// class "AppleSmartBattery", is made from "sys/class/power_supply/" instead
// (see PowerSupplyBattery).
//
// Entries looked up by path, "<Plane>:/<path>", come from
// "ioreg/<Plane>/<path>.plist": the entry's property dictionary (or an array
// holding it, as `ioreg -a` prints one entry).
class IORegistry {
public:
    explicit IORegistry(SystemRoot root);

    // The services of a class, in iteration order (as the matching-services
    // call gives them). Empty when the class has no dump, the dump is not a
    // property list or its top level is not an array, or the name is not a
    // plain class name.
    std::vector<IORegistryEntry> matchingServices(const QString& className) const;

    // The entry at a registry path such as "IODeviceTree:/product" (as the
    // entry-from-path call finds it); none when there is no such entry or the
    // path is not of that plain form.
    std::optional<IORegistryEntry> entryFromPath(const QString& path) const;

private:
    SystemRoot m_root;
    PowerSupplyClass m_supplies; // what a Linux machine's battery service is made of
};

} // namespace quillmere
