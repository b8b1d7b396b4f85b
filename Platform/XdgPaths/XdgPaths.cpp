/*
 * Resolves the XDG config and data base directories from the environment, falling back to the
 * home-relative defaults when a variable is empty or holds a relative path.
 */
#include "Platform/XdgPaths/XdgPaths.h"

#include <QDir>

namespace quillmere {

QString XdgPaths::configHome()
{
    const QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (!config.isEmpty() && QDir::isAbsolutePath(config))
        return config;
    return QDir::homePath() + QStringLiteral("/.config");
}

QString XdgPaths::dataHome()
{
    const QString data = qEnvironmentVariable("XDG_DATA_HOME");
    if (!data.isEmpty() && QDir::isAbsolutePath(data))
        return data;
    return QDir::homePath() + QStringLiteral("/.local/share");
}

} // namespace quillmere
