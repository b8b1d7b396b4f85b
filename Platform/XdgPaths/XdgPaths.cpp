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

} // namespace quillmere
