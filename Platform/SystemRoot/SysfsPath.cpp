/*
 * Resolves a device-tree path under the root and accepts it only inside the root's resolved "sys"
 * folder.
 */
#include "Platform/SystemRoot/SysfsPath.h"

#include <QFileInfo>

namespace quillmere::SysfsPath {

std::optional<QString> resolved(const SystemRoot& root, const QString& path)
{
    const QString sys = QFileInfo(root.path(QStringLiteral("/sys"))).canonicalFilePath();
    const QString real = QFileInfo(root.path(path)).canonicalFilePath();
    if (sys.isEmpty() || real.isEmpty())
        return std::nullopt;
    // The "/" after sys keeps a sibling such as "sysfoo" from passing the prefix test.
    if (real != sys && !real.startsWith(sys + u'/'))
        return std::nullopt;
    return real;
}

} // namespace quillmere::SysfsPath
