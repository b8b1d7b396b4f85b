#include "Platform/Hwmon/HwmonEventSystem.h"

#include "Platform/Hwmon/HwmonDevices.h"

namespace quillmere {
namespace {

// The usage page and usage that a temperature sensor's service has.
constexpr qint64 vendorUsagePage = 0xFF00;
constexpr qint64 temperatureSensorUsage = 5;

// Finding the channels costs far more than reading them (links resolved,
// folders listed, labels read for every device), so they are found again only
// when the devices listed have changed or a channel did not read; the
// readings' files stay open between reads.
class HwmonClient final : public HIDEventSystemClient {
public:
    explicit HwmonClient(SystemRoot root)
        : m_devices(std::move(root))
    {
    }

    void setMatching(const QVariantMap& matching) override { m_matching = matching; }

    std::optional<std::vector<HIDService>> copyServices() override
    {
        auto entries = m_devices.entries();
        if (!m_channels || entries != m_entries) {
            m_channels = m_devices.temperatures();
            m_entries = std::move(entries);
        }
        std::vector<HIDService> services;
        bool allRead = true;
        for (const HwmonDevices::Temperature& channel : *m_channels) {
            const auto millidegrees = HwmonDevices::reading(m_inputs, channel.input);
            if (!millidegrees) {
                allRead = false;
                continue;
            }
            HIDService service {{{QStringLiteral("Product"), channel.name},
                                 {QStringLiteral("PrimaryUsagePage"), vendorUsagePage},
                                 {QStringLiteral("PrimaryUsage"), temperatureSensorUsage}},
                                static_cast<double>(*millidegrees) / 1000};
            if (service.matches(m_matching))
                services.push_back(std::move(service));
        }
        // A channel that did not read may have gone with its device.
        if (!allRead)
            m_channels.reset();
        return services;
    }

private:
    HwmonDevices m_devices;
    QVariantMap m_matching;
    std::vector<HwmonDevices::Entry> m_entries;
    std::optional<std::vector<HwmonDevices::Temperature>> m_channels;
    KeptFiles m_inputs;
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
