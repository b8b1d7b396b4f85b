/*
 * Reads named temperature sensors from an HID event system through one client, which the library
 * constructor creates and narrows, by matching, to the vendor temperature usage. The root
 * constructor picks the event system by the machine's kind and hands it on to that constructor.
 * sensors() asks the client for its services on each call and keeps those that have a text
 * "Product" and a temperature. read, readings and sensorNames each hold m_lock around sensors(),
 * so no two threads use the client at once.
 */
#include "QuillmereHardware/HIDTemperatureSource.h"

#include "QuillmereHardware/DecimalRounding.h"
#include "QuillmereHardware/HardwareLog.h"

#include "Platform/Hwmon/HwmonEventSystem.h"

namespace quillmere {
namespace {

// The vendor usage page and, on it, the temperature-sensor usage.
constexpr qint64 vendorUsagePage = 0xFF00;
// The pair is given to the client as its matching criteria, so the client returns only services
// that carry both usages.
constexpr qint64 temperatureSensorUsage = 5;

} // namespace

HIDTemperatureSource::HIDTemperatureSource(const SystemRoot& root)
    : HIDTemperatureSource(root.isMac() ? HIDEventSystemLibrary::load(root) : HwmonEventSystem::load(root))
{
}

HIDTemperatureSource::HIDTemperatureSource(const HIDEventSystemLibrary& library)
{
    // This status is logged before the early return below, which also covers it; every other
    // failed status returns without a log line.
    if (library.status == HIDEventSystemLibrary::Status::functionsMissing)
        qCInfo(Logger::quillmereHardware()) << "HID temperature functions not found; temperatures unavailable";
    if (library.status != HIDEventSystemLibrary::Status::loaded || !library.functions)
        return;
    m_functions = library.functions;
    m_client = m_functions->createClient();
    // Without a client, every reader returns empty, because sensors() checks m_client first.
    if (m_client) {
        m_client->setMatching({{QStringLiteral("PrimaryUsagePage"), vendorUsagePage},
                               {QStringLiteral("PrimaryUsage"), temperatureSensorUsage}});
    }
}

HIDTemperatureSource::~HIDTemperatureSource() = default;

std::vector<SensorReading> HIDTemperatureSource::sensors() const
{
    if (!m_client)
        return {};
    // The services are asked for afresh on each call, so sensors that appear or vanish show up on
    // the next read; a null result counts as no sensors.
    const auto services = m_client->copyServices();
    if (!services)
        return {};
    std::vector<SensorReading> result;
    for (const HIDService& service : *services) {
        const QVariant product = service.properties.value(QStringLiteral("Product"));
        // A service is skipped when its product name is missing or is not text, or when it has no
        // temperature.
        if (product.metaType().id() != QMetaType::QString || !service.temperature)
            continue;
        result.push_back({product.toString(), *service.temperature});
    }
    return result;
}

Temperatures HIDTemperatureSource::read() const
{
    std::lock_guard lock(m_lock);
    return Temperatures::fromSensors(sensors());
}

std::vector<SensorReading> HIDTemperatureSource::readings() const
{
    std::lock_guard lock(m_lock);
    return sensors();
}

QMap<QString, double> HIDTemperatureSource::sensorNames() const
{
    // The readings are copied out under the lock, and the merge below runs after the lock is
    // released, so other callers do not wait on it.
    std::vector<SensorReading> readings;
    {
        std::lock_guard lock(m_lock);
        readings = sensors();
    }
    QMap<QString, double> result;
    for (const SensorReading& reading : readings) {
        const double rounded = roundedTo(reading.celsius, 10);
        const auto known = result.constFind(reading.name);
        // A duplicate name keeps the larger rounded value: 40.1 and then 42.0 under one name
        // leaves 42.0, and a tie keeps the first.
        if (known == result.cend() || rounded > *known)
            result.insert(reading.name, rounded);
    }
    return result;
}

} // namespace quillmere
