#include "Platform/HIDSensors/HIDEventSystem.h"

#include "Platform/PropertyList/PropertyList.h"

#include <QFileInfo>

namespace quillmere {
namespace {

const QString servicesPath = QStringLiteral("/hid/services.plist");
const QString temperatureKey = QStringLiteral("Temperature");

bool isNumber(const QVariant& value)
{
    switch (value.metaType().id()) {
    case QMetaType::LongLong:
    case QMetaType::Int:
    case QMetaType::Double:
        return true;
    default:
        return false;
    }
}

class FileClient final : public HIDEventSystemClient {
public:
    explicit FileClient(QString path)
        : m_path(std::move(path))
    {
    }

    void setMatching(const QVariantMap& matching) override { m_matching = matching; }

    std::optional<std::vector<HIDService>> copyServices() override
    {
        const auto dump = PropertyList::readFile(m_path);
        if (!dump || dump->metaType().id() != QMetaType::QVariantList)
            return std::nullopt;
        std::vector<HIDService> services;
        for (const QVariant& entry : dump->toList()) {
            if (entry.metaType().id() != QMetaType::QVariantMap)
                continue;
            QVariantMap properties = entry.toMap();
            const QVariant temperature = properties.take(temperatureKey);
            if (!matches(properties))
                continue;
            services.push_back({properties, isNumber(temperature) ? std::optional(temperature.toDouble()) : std::nullopt});
        }
        return services;
    }

private:
    bool matches(const QVariantMap& properties) const
    {
        for (auto it = m_matching.cbegin(); it != m_matching.cend(); ++it) {
            const QVariant value = properties.value(it.key());
            if (!value.isValid() || value.toString() != it.value().toString())
                return false;
        }
        return true;
    }

    QString m_path;
    QVariantMap m_matching;
};

class FileEventSystem final : public HIDEventSystem {
public:
    explicit FileEventSystem(QString path)
        : m_path(std::move(path))
    {
    }

    std::unique_ptr<HIDEventSystemClient> createClient() override { return std::make_unique<FileClient>(m_path); }

private:
    QString m_path;
};

} // namespace

HIDEventSystemLibrary HIDEventSystemLibrary::load(const SystemRoot& root)
{
    const QString path = root.path(servicesPath);
    if (!QFileInfo(path).isFile())
        return {};
    return {Status::loaded, std::make_shared<FileEventSystem>(path)};
}

} // namespace quillmere
