#pragma once

#include "Platform/SystemRoot/SystemRoot.h"

#include <QVariantMap>

#include <memory>
#include <optional>
#include <vector>

namespace quillmere {

// One service of the HID event system as its client copies it: the service's
// properties ("Product", "PrimaryUsagePage", "PrimaryUsage" …) and the level
// of its current temperature event (none when it has no temperature event).
struct HIDService {
    QVariantMap properties;
    std::optional<double> temperature;

    // Whether the service's properties hold every entry of a client's
    // matching dictionary (compared as text).
    bool matches(const QVariantMap& matching) const;

    friend bool operator==(const HIDService&, const HIDService&) = default;
};

// A client of the HID event system. Not thread-safe: its owner serialises use.
class HIDEventSystemClient {
public:
    virtual ~HIDEventSystemClient() = default;
    // Restricts the services to those whose properties hold every entry of matching.
    virtual void setMatching(const QVariantMap& matching) = 0;
    // The matching services in the system's order, copied afresh on each call;
    // none when the list cannot be copied.
    virtual std::optional<std::vector<HIDService>> copyServices() = 0;
};

// The event system's client functions.
class HIDEventSystem {
public:
    virtual ~HIDEventSystem() = default;
    // A new client; null when it cannot be created.
    virtual std::unique_ptr<HIDEventSystemClient> createClient() = 0;
};

// The outcome of looking the event system's functions up.
struct HIDEventSystemLibrary {
    enum class Status {
        notFound,         // the library cannot be opened
        functionsMissing, // the library is there, without the client functions
        loaded,
    };
    Status status = Status::notFound;
    std::shared_ptr<HIDEventSystem> functions; // set when loaded

    // The event system of the machine being read. Its services are the
    // property list "hid/services.plist" under the system root: an array with
    // one dictionary per service, in the system's order, holding the service's
    // properties; a temperature sensor also holds its current temperature
    // event's level in degrees Celsius under "Temperature" (a number).
    // Without that file the machine has no such library (notFound).
    static HIDEventSystemLibrary load(const SystemRoot& root);
};

} // namespace quillmere
