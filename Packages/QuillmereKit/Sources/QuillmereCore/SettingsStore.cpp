/*
 * Loads and saves the shared settings file. load reads at most largestFile bytes through
 * RegularFile and decodes them. On any refusal or decoding failure it returns the defaults
 * callback, logging every case except a missing file. save serializes, replaces the file
 * atomically and only then runs the didSave callback.
 */
#include "QuillmereCore/SettingsStore.h"

#include "QuillmereCore/AtomicFile.h"
#include "QuillmereCore/Logger.h"
#include "QuillmereCore/RegularFile.h"
#include "QuillmereCore/SharedContainer.h"
#include "QuillmereCore/Signal.h"

namespace quillmere {

// center is captured by reference, hence the rule that it outlive the store. environment is
// captured by value, as its own copy for the defaults.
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
    // Every program loads the settings: a pipe placed there must not block
    // them, nor a huge file fill their memory.
    const auto file = RegularFile::readChecked(m_file, largestFile);
    using Kind = RegularFile::Result::Kind;
    // Every kind is handled; only a successful read goes on to decoding.
    switch (file.kind) {
    case Kind::read:
        break;
    case Kind::missing:
        // No file yet is the first start, not a fault.
        return m_defaults();
    case Kind::notRegular:
        qCCritical(log, "Settings unreadable, using defaults: no regular file");
        return m_defaults();
    case Kind::tooLarge:
        qCCritical(log, "Settings unreadable, using defaults: larger than %lld bytes",
                   static_cast<long long>(largestFile));
        return m_defaults();
    case Kind::unreadable:
        qCCritical(log, "Settings unreadable, using defaults: the file cannot be read");
        return m_defaults();
    }
    const QByteArray& data = file.bytes;
    try {
        // Starting from the environment's language means a file without a language key decodes
        // into that language.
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
    // dump(2) writes the JSON indented by two spaces.
    const std::string text = nlohmann::json(settings).dump(2);
    // If the write throws, m_didSave is never reached, so no change is signalled.
    AtomicFile::write(m_file, QByteArray::fromStdString(text));
    m_didSave();
}

} // namespace quillmere
