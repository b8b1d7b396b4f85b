/*
 * Maps absolute system paths into a chosen root folder and sends property-list and repeated file
 * reads through that mapping. The root is normalised once, when it is constructed. Each reading
 * method first passes its path through path(), then hands it to a parsing or file-keeping cache
 * that copies of the root share.
 */
#include "Platform/SystemRoot/SystemRoot.h"

#include "Platform/PropertyList/PropertyListFiles.h"
#include "Platform/SystemRoot/KeptFiles.h"

#include <QDir>
#include <QFileInfo>

namespace quillmere {

SystemRoot SystemRoot::fromEnvironment()
{
    const QString configured = qEnvironmentVariable("QUILLMERE_SYSTEM_ROOT");
    return SystemRoot(configured.isEmpty() ? QStringLiteral("/") : configured);
}

// Made absolute and cleaned, so a relative folder is taken from the working directory and no
// trailing slash doubles up when path() joins.
SystemRoot::SystemRoot(QString folder)
    : m_folder(QDir::cleanPath(QDir(folder).absolutePath()))
    , m_propertyLists(std::make_shared<PropertyListFiles>())
    , m_keptFiles(std::make_shared<KeptFiles>())
{
}

QString SystemRoot::path(const QString& absolutePath) const
{
    // Anchoring at "/" first makes cleanPath drop any ".." that would climb
    // above the top, so the result always stays inside the root.
    QString inside = QDir::cleanPath(QStringLiteral("/") + absolutePath);
    // A leading "/.." that survives is dropped one step at a time: "/../../etc" becomes "/../etc",
    // then "/etc".
    while (inside.startsWith(QLatin1String("/..")))
        inside = QDir::cleanPath(inside.mid(3).isEmpty() ? QStringLiteral("/") : inside.mid(3));
    // Under the root "/" the joined form would start with "//", so the cleaned path is already the
    // answer.
    if (m_folder == QLatin1String("/"))
        return inside;
    // The bare top maps to the folder itself: "/" under "/tmp/mac" is "/tmp/mac", not "/tmp/mac/".
    return inside == QLatin1String("/") ? m_folder : m_folder + inside;
}

bool SystemRoot::isMac() const
{
    return QFileInfo(path(QStringLiteral("/System/Library/CoreServices/SystemVersion.plist"))).isFile();
}

std::optional<QVariant> SystemRoot::propertyList(const QString& absolutePath, qint64 maxBytes) const
{
    return m_propertyLists->read(path(absolutePath), maxBytes);
}

std::optional<QByteArray> SystemRoot::readKept(const QString& absolutePath, qint64 maxBytes) const
{
    return m_keptFiles->read(path(absolutePath), maxBytes);
}

KeptFiles::Found SystemRoot::findKept(const QString& absolutePath, qint64 maxBytes, KeptFiles::Check check) const
{
    return m_keptFiles->find(path(absolutePath), maxBytes, check);
}

} // namespace quillmere
