/*
 * Composes app-group container paths under a data home. A path is given only when the group is in
 * the entitled list and its name is one plain folder name. Nothing on disk is touched.
 */
#include "Platform/AppGroup/AppGroupContainers.h"
#include "Platform/XdgPaths/XdgPaths.h"

#include <QDir>

namespace quillmere {
namespace {

// A group name becomes one folder name: it may not reach anywhere else.
bool isPlainGroupName(const QString& group)
{
    // Rejects empty names, ".", "..", any slash and NUL, so names such as ".." or "a/b" cannot
    // point above or beside the data home.
    return !group.isEmpty() && group != QLatin1String(".") && group != QLatin1String("..")
        && !group.contains(QLatin1Char('/')) && !group.contains(QChar(0));
}

} // namespace

AppGroupContainers AppGroupContainers::forEntitlements(QStringList entitledGroups)
{
    return AppGroupContainers(std::move(entitledGroups), XdgPaths::dataHome());
}

AppGroupContainers::AppGroupContainers(QStringList entitledGroups, QString dataHome)
    : m_entitledGroups(std::move(entitledGroups))
    , m_dataHome(QDir::cleanPath(std::move(dataHome)))
{
}

std::optional<QString> AppGroupContainers::containerPath(const QString& group) const
{
    // Both tests must pass: an entitled name that is not plain still yields none.
    if (!isPlainGroupName(group) || !m_entitledGroups.contains(group))
        return std::nullopt;
    return m_dataHome + QLatin1Char('/') + group;
}

} // namespace quillmere
