#pragma once

#include "Platform/SystemRoot/SystemRoot.h"

#include <QString>

namespace quillmere {

// Where a path of the Mac being read lies on this disk: the user's own files
// (under the home folder) where they are, everything else under the system root.
class UserPaths {
public:
    UserPaths(SystemRoot root, const QString& home);

    const QString& home() const { return m_home; }
    const SystemRoot& root() const { return m_root; }

    // The disk location of an absolute path of the Mac. ".." is resolved
    // first, so a path is placed by where it really leads.
    QString onDisk(const QString& path) const;

private:
    SystemRoot m_root;
    QString m_home;
};

} // namespace quillmere
