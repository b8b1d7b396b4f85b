#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace quillmere {

// Where the app-group containers live: "$XDG_DATA_HOME/<group>" (by default
// "~/.local/share/<group>"). A program reaches only the groups it is entitled
// to; every other group has no container.
class AppGroupContainers {
public:
    // The containers of a program entitled to the given groups, under the
    // data home of the environment.
    static AppGroupContainers forEntitlements(QStringList entitledGroups);

    AppGroupContainers(QStringList entitledGroups, QString dataHome);

    // The container folder of a group, or none when the program is not entitled
    // to it. Only composes the path: nothing is created or inspected.
    std::optional<QString> containerPath(const QString& group) const;

private:
    QStringList m_entitledGroups;
    QString m_dataHome;
};

} // namespace quillmere
