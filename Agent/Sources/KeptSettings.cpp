#include "KeptSettings.h"

#include <QFile>

#include <algorithm>
#include <ctime>

namespace quillmere {

KeptSettings::KeptSettings(SettingsStore store, std::chrono::nanoseconds settle)
    : m_store(std::move(store))
    , m_encodedPath(QFile::encodeName(m_store.file()))
    , m_settle(settle)
{
}

bool KeptSettings::isSettled(const std::optional<FileStamp>& stamp) const
{
    if (!stamp)
        return true;
    timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    const std::int64_t nowNs = std::int64_t(now.tv_sec) * FileStamp::nsPerSecond + now.tv_nsec;
    return nowNs - std::max(stamp->modifiedNs, stamp->changedNs) >= m_settle.count();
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
