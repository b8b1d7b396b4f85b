/*
 * Reads the battery from the I/O registry. isPresent and read each look up the first battery
 * service afresh. read adds the winning power port only while external power is connected, then
 * builds the reading from the service and that port.
 */
#include "QuillmereHardware/IOKitBatterySource.h"

#include "QuillmereHardware/HardwareError.h"

namespace quillmere {
namespace {

const QString batteryClass = QStringLiteral("AppleSmartBattery");
const QString installedKey = QStringLiteral("BatteryInstalled");

} // namespace

IOKitBatterySource::IOKitBatterySource(SystemRoot root)
    : m_registry(std::move(root))
{
}

bool IOKitBatterySource::isPresent() const
{
    const auto battery = m_registry.firstService(batteryClass);
    if (!battery)
        return false;
    // A service without "BatteryInstalled" counts as present; when the key is there, its boolean
    // value decides.
    if (battery->values().contains(installedKey))
        return battery->boolean(installedKey);
    return true;
}

BatteryReading IOKitBatterySource::read() const
{
    const auto battery = m_registry.firstService(batteryClass);
    // With no service, read throws instead of returning an empty reading.
    if (!battery)
        throw HardwareError::noBattery();
    std::optional<PowerSource::Port> port;
    // The ports matter only while power comes in; unplugged, they are not read.
    if (battery->boolean(QStringLiteral("ExternalConnected")))
        port = PowerSource::Port::winning(m_registry.services(QStringLiteral("IOPortFeaturePowerSource")),
                                          m_registry.services(QStringLiteral("IOPortTransportComponentCCUSBPDSOP")));
    // The port stays none when power is unplugged, and BatteryReading takes it as it is.
    return BatteryReading(*battery, std::move(port));
}

} // namespace quillmere
