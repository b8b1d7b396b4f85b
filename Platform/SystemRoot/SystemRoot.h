#pragma once

#include "Platform/SystemRoot/KeptFiles.h"

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <memory>
#include <optional>

namespace quillmere {

class PropertyListFiles;

// The folder that stands for "/" of the Mac being read. Every stand-in that
// reads a system file or runs a system tool resolves its path through it, so a
// test or the demo can point the whole program at a fixture or simulated Mac.
class SystemRoot {
public:
    // The root named by QUILLMERE_SYSTEM_ROOT, or "/" when it is unset or empty.
    static SystemRoot fromEnvironment();

    explicit SystemRoot(QString folder = QStringLiteral("/"));

    const QString& folder() const { return m_folder; }

    // The rooted location of an absolute system path: "/usr/bin/top" under the
    // root "/tmp/mac" is "/tmp/mac/usr/bin/top". ".." components are resolved
    // before joining, so a path can never climb out of the root.
    QString path(const QString& absolutePath) const;

    // Whether the root is a Mac (a dump of one, the simulated Mac or a test
    // fixture) rather than a Linux machine: a Mac root holds the system-version
    // property list. Every seam that has one reader per platform asks this, and
    // only this, to choose.
    bool isMac() const;

    // The value of the machine's property list file at absolutePath, as
    // PropertyList::readFile gives it. Copies of a root share what they have
    // parsed: a file is parsed again only once it has changed.
    std::optional<QVariant> propertyList(const QString& absolutePath, qint64 maxBytes = 16 * 1024 * 1024) const;

    // The whole contents of the machine's file at absolutePath that is read
    // again and again (a kernel status file, a power supply's attribute), as
    // SystemFile::read gives it. Copies of a root share the files they keep
    // open between readings (KeptFiles).
    std::optional<QByteArray> readKept(const QString& absolutePath, qint64 maxBytes) const;
    // The same, saying whether nothing stood at the path; a vouched read
    // trusts the caller that the kept file still stands there (KeptFiles::find).
    KeptFiles::Found findKept(const QString& absolutePath, qint64 maxBytes, KeptFiles::Check check) const;

    // Two roots are equal when they stand for the same folder.
    friend bool operator==(const SystemRoot& a, const SystemRoot& b) { return a.m_folder == b.m_folder; }

private:
    QString m_folder;
    std::shared_ptr<PropertyListFiles> m_propertyLists;
    std::shared_ptr<KeptFiles> m_keptFiles;
};

} // namespace quillmere
