#pragma once

#include "QuillmereHardware/Temperatures.h"

#include "Platform/HIDSensors/HIDEventSystem.h"

#include <QMap>

#include <memory>
#include <mutex>

namespace quillmere {

// The temperature sensors the HID event system publishes, read through one
// client held for the source's whole life. Any thread may call it: a lock
// serialises every use of the client. Share one source by reference.
class HIDTemperatureSource final : public TemperatureSource {
public:
    // The event system of the machine under root: a Mac's, or one made of a
    // Linux machine's hardware-monitoring sensors.
    explicit HIDTemperatureSource(const SystemRoot& root);
    // The event system as looked up. A library without the client functions
    // logs one line; a missing library, or a client that cannot be created,
    // leaves the source without a client, silently.
    explicit HIDTemperatureSource(const HIDEventSystemLibrary& library);
    ~HIDTemperatureSource() override;

    HIDTemperatureSource(const HIDTemperatureSource&) = delete;
    HIDTemperatureSource& operator=(const HIDTemperatureSource&) = delete;

    // The three figures; unavailable without a client.
    Temperatures read() const override;
    // Every named reading as read: unrounded, unfiltered, in the services'
    // order; empty without a client.
    std::vector<SensorReading> readings() const;
    // Each sensor name with its reading rounded to 0.1 degree, the larger one
    // when two sensors share a name; no range filter. Empty without a client.
    QMap<QString, double> sensorNames() const;

private:
    // Called with m_lock held.
    std::vector<SensorReading> sensors() const;

    // The client goes before the functions that made it.
    std::shared_ptr<HIDEventSystem> m_functions;
    std::unique_ptr<HIDEventSystemClient> m_client;
    mutable std::mutex m_lock;
};

} // namespace quillmere
