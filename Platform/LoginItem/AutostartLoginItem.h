#pragma once

#include "Platform/ServiceManagement/ServiceStatus.h"

#include <QString>

namespace quillmere {

// The application as a login item: an XDG autostart entry
// ("$XDG_CONFIG_HOME/autostart/<bundle identifier>.desktop") that starts its
// executable when the user's session begins.
class AutostartLoginItem {
public:
    // iconName, when given, is the entry's icon in the user's icon theme.
    AutostartLoginItem(QString entryFile, QString name, QString executable, QString iconName = {});
    // The entry of the running program's bundle.
    static AutostartLoginItem forMainBundle(const QString& bundleIdentifier, const QString& name);

    const QString& entryFile() const { return m_entryFile; }

    // Enabled when the entry is there and neither hidden nor switched off (as
    // a desktop's session settings do it); not registered otherwise.
    ServiceStatus status() const;
    // Writes the entry. Throws ServiceManagementError.
    void registerItem() const;
    // Removes the entry. Throws ServiceManagementError when it stays.
    void unregisterItem() const;

private:
    QString m_entryFile;
    QString m_name;
    QString m_executable;
    QString m_iconName;
};

namespace DesktopEntryQuoting {
// One argument of an Exec key, as the file holds it: quoted, with the
// characters that quoting reserves escaped, "%" doubled, and then every
// backslash doubled again for the string escapes of the file. Throws
// ServiceManagementError for a line break or other control character.
QString execArgument(const QString& argument);
} // namespace DesktopEntryQuoting

} // namespace quillmere
