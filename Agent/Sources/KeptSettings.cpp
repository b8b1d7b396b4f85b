#include "KeptSettings.h"

#include <QFile>

namespace quillmere {

KeptSettings::KeptSettings(SettingsStore store, std::chrono::nanoseconds settle)
    : m_store(std::move(store))
    , m_encodedPath(QFile::encodeName(m_store.file()))
    , m_settle(settle)
{
}

bool KeptSettings::isSettled(const std::optional<FileStamp>& stamp) const
{
    return !stamp || stamp->hasSettled(m_settle);
}

Settings KeptSettings::load()
{
    // Stamped before the read: a file replaced in between reads anew at the
    // next load, never kept stale.
    std::optional<FileStamp> stamp = FileStamp::of(m_encodedPath);
    if (!m_loaded || !m_loaded->settled || m_loaded->stamp != stamp) {
        const bool settled = isSettled(stamp);
        m_loaded = Loaded {std::move(stamp), settled, m_store.load()};
    }
    return m_loaded->settings;
}

} // namespace quillmere
