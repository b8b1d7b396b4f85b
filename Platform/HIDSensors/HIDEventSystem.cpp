/*
 * Serves the HID event system from the dump "/hid/services.plist" under the system root. load
 * hands out a FileEventSystem only when that file exists. Each of its clients rereads the dump on
 * every copyServices call and lifts each service's "Temperature" out of its properties. It keeps
 * only the services that match the dictionary last given to setMatching.
 */
#include "Platform/HIDSensors/HIDEventSystem.h"

#include "Platform/PropertyList/PropertyNumber.h"

#include <QFileInfo>

namespace quillmere {
namespace {

const QString servicesPath = QStringLiteral("/hid/services.plist");
const QString temperatureKey = QStringLiteral("Temperature");

class FileClient final : public HIDEventSystemClient {
public:
    explicit FileClient(SystemRoot root)
        : m_root(std::move(root))
    {
    }

    // Applied on later copies. The matching starts empty, and an empty map matches every service
    // because matches then checks nothing.
    void setMatching(const QVariantMap& matching) override { m_matching = matching; }

    std::optional<std::vector<HIDService>> copyServices() override
    {
        const auto dump = m_root.propertyList(servicesPath);
        // A top level that is not an array is a failed copy (none), which differs from an empty
        // list of services.
        if (!dump || dump->metaType().id() != QMetaType::QVariantList)
            return std::nullopt;
        std::vector<HIDService> services;
        for (const QVariant& entry : dump->toList()) {
            // Entries that are not dictionaries are skipped; the rest keep their order.
            if (entry.metaType().id() != QMetaType::QVariantMap)
                continue;
            QVariantMap properties = entry.toMap();
            // take removes the temperature from the properties, so matching never sees it.
            const QVariant temperature = properties.take(temperatureKey);
            // A "Temperature" that is missing or not a number gives a service without a
            // temperature.
            HIDService service {properties, isPropertyNumber(temperature) ? std::optional(temperature.toDouble()) : std::nullopt};
            if (service.matches(m_matching))
                services.push_back(std::move(service));
        }
        return services;
    }

private:
    SystemRoot m_root;
    QVariantMap m_matching;
};

class FileEventSystem final : public HIDEventSystem {
public:
    explicit FileEventSystem(SystemRoot root)
        : m_root(std::move(root))
    {
    }

    std::unique_ptr<HIDEventSystemClient> createClient() override { return std::make_unique<FileClient>(m_root); }

private:
    SystemRoot m_root;
};

} // namespace

bool HIDService::matches(const QVariantMap& matching) const
{
    for (auto it = matching.cbegin(); it != matching.cend(); ++it) {
        // Both sides are compared as text: a matching value of 65280 for "PrimaryUsagePage"
        // accepts the integer 65280 and the string "65280" alike. A key the service lacks fails
        // the match.
        const QVariant value = properties.value(it.key());
        if (!value.isValid() || value.toString() != it.value().toString())
            return false;
    }
    return true;
}

HIDEventSystemLibrary HIDEventSystemLibrary::load(const SystemRoot& root)
{
    // Only the file's presence is checked: a malformed dump still loads, and its clients'
    // copyServices then returns none.
    if (!QFileInfo(root.path(servicesPath)).isFile())
        return {};
    return {Status::loaded, std::make_shared<FileEventSystem>(root)};
}

} // namespace quillmere
