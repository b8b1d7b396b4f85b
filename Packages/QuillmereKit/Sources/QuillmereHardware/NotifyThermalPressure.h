#pragma once

#include "QuillmereHardware/ThermalPressure.h"

#include "Platform/Notify/NotificationCenter.h"
#include "Platform/Notify/PowerNotificationNames.h"

#include <memory>

namespace quillmere {

// The thermal-pressure level as the system publishes it: the state of the
// notification "com.apple.system.thermalpressurelevel". Keeps no registration
// between reads, so any thread may read at any time.
class NotifyThermalPressure final : public ThermalPressureSource {
public:
    static constexpr const char* notificationName = PowerNotificationNames::thermalPressure;

    explicit NotifyThermalPressure(std::shared_ptr<NotificationCenter> notifications);

    // The published level; none when it cannot be read or is not 0 to 4.
    std::optional<ThermalPressure> read() const override;

private:
    std::shared_ptr<NotificationCenter> m_notifications;
};

} // namespace quillmere
