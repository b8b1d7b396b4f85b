#include "QuillmereCore/SettingsStore.h"

#include "QuillmereCore/AtomicFile.h"
#include "QuillmereCore/Logger.h"
#include "QuillmereCore/SharedContainer.h"
#include "QuillmereCore/Signal.h"

#include <QFile>
#include <QFileInfo>

namespace quillmere {

SettingsStore::SettingsStore(const SharedContainer& container, NotificationCenter& center,
                             QProcessEnvironment environment)
    : SettingsStore(
        container, environment, [environment] { return Settings(preferredLanguage(environment)); },
        [&center] { post(Signal::settingsChanged, center); })
{
}

SettingsStore::SettingsStore(const SharedContainer& container, QProcessEnvironment environment, Defaults defaults,
                             DidSave didSave)
    : m_file(container.settings())
    , m_environment(std::move(environment))
    , m_defaults(std::move(defaults))
    , m_didSave(std::move(didSave))
{
}

Settings SettingsStore::load() const
{
    const auto& log = Logger::quillmere(LogCategory::settings);
    QFile file(m_file);
    if (!file.open(QIODevice::ReadOnly)) {
        // No file yet is the first start, not a fault.
        if (!QFileInfo::exists(m_file))
            return m_defaults();
        qCCritical(log, "Settings unreadable, using defaults: %s", qUtf8Printable(file.errorString()));
        return m_defaults();
    }
    const QByteArray data = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        qCCritical(log, "Settings unreadable, using defaults: %s", qUtf8Printable(file.errorString()));
        return m_defaults();
    }
    try {
        Settings settings(preferredLanguage(m_environment));
        from_json(nlohmann::json::parse(data.constBegin(), data.constEnd()), settings);
        return settings;
    } catch (const nlohmann::json::exception& error) {
        qCCritical(log, "Settings file invalid, using defaults: %s", error.what());
    } catch (const DecodingError& error) {
        qCCritical(log, "Settings file invalid, using defaults: %s", error.what());
    }
    return m_defaults();
}

void SettingsStore::save(const Settings& settings) const
{
    const std::string text = nlohmann::json(settings).dump(2);
    AtomicFile::write(m_file, QByteArray::fromStdString(text));
    m_didSave();
}

} // namespace quillmere
