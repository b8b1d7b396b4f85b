#include "Platform/Hwmon/HwmonEventSystem.h"

#include "Platform/Hwmon/HwmonDevices.h"

namespace quillmere {
namespace {

// The usage page and usage that a temperature sensor's service has.
constexpr qint64 vendorUsagePage = 0xFF00;
constexpr qint64 temperatureSensorUsage = 5;

class HwmonClient final : public HIDEventSystemClient {
public:
    explicit HwmonClient(SystemRoot root)
        : m_devices(std::move(root))
    {
    }

    void setMatching(const QVariantMap& matching) override { m_matching = matching; }

    std::optional<std::vector<HIDService>> copyServices() override
    {
        std::vector<HIDService> services;
        for (const HwmonDevices::Temperature& channel : m_devices.temperatures()) {
            const auto millidegrees = HwmonDevices::reading(channel.input);
            if (!millidegrees)
                continue;
            HIDService service {{{QStringLiteral("Product"), channel.name},
                                 {QStringLiteral("PrimaryUsagePage"), vendorUsagePage},
                                 {QStringLiteral("PrimaryUsage"), temperatureSensorUsage}},
                                static_cast<double>(*millidegrees) / 1000};
            if (service.matches(m_matching))
                services.push_back(std::move(service));
        }
        return services;
    }

private:
    HwmonDevices m_devices;
    QVariantMap m_matching;
};

class Hwmon final : public HIDEventSystem {
public:
    explicit Hwmon(SystemRoot root)
        : m_root(std::move(root))
    {
    }

    std::unique_ptr<HIDEventSystemClient> createClient() override { return std::make_unique<HwmonClient>(m_root); }

private:
    SystemRoot m_root;
};

} // namespace

HIDEventSystemLibrary HwmonEventSystem::load(const SystemRoot& root)
{
    return {HIDEventSystemLibrary::Status::loaded, std::make_shared<Hwmon>(root)};
}

} // namespace quillmere
