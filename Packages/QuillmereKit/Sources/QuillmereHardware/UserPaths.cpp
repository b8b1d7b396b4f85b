#include "QuillmereHardware/UserPaths.h"

#include "QuillmereHardware/BackgroundItemSupport.h"

#include <QDir>

namespace quillmere {

UserPaths::UserPaths(SystemRoot root, const QString& home)
    : m_root(std::move(root))
    , m_home(BackgroundItemSupport::cleanHome(home))
{
}

QString UserPaths::onDisk(const QString& path) const
{
    const QString clean = QDir::cleanPath(path);
    // A home of "/" would take in the whole machine and bypass the root.
    const bool hasHome = !m_home.isEmpty() && m_home != QLatin1String("/");
    if (hasHome && (clean == m_home || clean.startsWith(m_home + u'/')))
        return clean;
    return m_root.path(clean);
}

} // namespace quillmere
