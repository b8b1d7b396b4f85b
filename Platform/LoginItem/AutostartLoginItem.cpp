/*
 * Keeps the application's XDG autostart entry. registerItem() writes a "[Desktop Entry]" file that
 * runs the executable, status() reads that file back for the keys a desktop uses to switch an
 * entry off, and unregisterItem() deletes it. Values written into the file are refused when they
 * hold control characters, and the executable is quoted by DesktopEntryQuoting::execArgument().
 */
#include "Platform/LoginItem/AutostartLoginItem.h"

#include "Platform/Bundle/Bundle.h"
#include "Platform/XdgPaths/XdgPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace quillmere {
namespace {

void refuseControlCharacters(const QString& value)
{
    for (const QChar c : value) {
        // A line break in a value would end its key and start another, so any character below 0x20
        // and DEL are refused.
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            throw ServiceManagementError("A desktop entry cannot hold a control character: " + value.toStdString());
    }
}

// The value of a key in the "[Desktop Entry]" group, trimmed; empty when absent.
QString entryValue(const QByteArray& text, const QByteArray& key)
{
    // Lines before the first group header, and lines in any other group, are skipped; the first
    // matching key wins, and a line without "=" or starting with it is ignored.
    bool inGroup = false;
    for (const QByteArray& raw : text.split('\n')) {
        const QByteArray line = raw.trimmed();
        if (line.startsWith('[')) {
            inGroup = line == "[Desktop Entry]";
            continue;
        }
        const int equals = line.indexOf('=');
        if (inGroup && equals > 0 && line.left(equals).trimmed() == key)
            return QString::fromUtf8(line.mid(equals + 1).trimmed());
    }
    return {};
}

} // namespace

QString DesktopEntryQuoting::execArgument(const QString& argument)
{
    refuseControlCharacters(argument);
    QString quoted = QStringLiteral("\"");
    for (const QChar c : argument) {
        // Example: x$y becomes "x\$y" here and "x\\$y" once the backslashes are doubled below; a
        // "%" is written twice.
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            quoted += QLatin1Char('\\');
        else if (c == QLatin1Char('%'))
            quoted += c;
        quoted += c;
    }
    quoted += QLatin1Char('"');
    // The file's string escapes come on top of the quoting.
    return quoted.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
}

AutostartLoginItem::AutostartLoginItem(QString entryFile, QString name, QString executable, QString iconName)
    : m_entryFile(std::move(entryFile))
    , m_name(std::move(name))
    , m_executable(std::move(executable))
    , m_iconName(std::move(iconName))
{
}

AutostartLoginItem AutostartLoginItem::forMainBundle(const QString& bundleIdentifier, const QString& name)
{
    return AutostartLoginItem(XdgPaths::configHome() + QStringLiteral("/autostart/") + bundleIdentifier + QStringLiteral(".desktop"),
                              name, Bundle::main().executablePath(), bundleIdentifier);
}

ServiceStatus AutostartLoginItem::status() const
{
    QFile file(m_entryFile);
    if (!file.open(QIODevice::ReadOnly))
        return ServiceStatus::notRegistered;
    // Only the first 64 KiB are read, so a key beyond that is not seen. A file that cannot be
    // opened counts as not registered.
    const QByteArray text = file.read(64 * 1024);
    if (entryValue(text, "Hidden") == QLatin1String("true")
        || entryValue(text, "X-GNOME-Autostart-enabled") == QLatin1String("false"))
        return ServiceStatus::notRegistered;
    return ServiceStatus::enabled;
}

void AutostartLoginItem::registerItem() const
{
    // Only an absolute path is accepted, which also refuses an empty executable.
    if (!m_executable.startsWith(QLatin1Char('/')))
        throw ServiceManagementError("No executable to start at login");
    refuseControlCharacters(m_name);
    refuseControlCharacters(m_iconName);
    // The Icon key is left out entirely when no icon name is given.
    const QString icon = m_iconName.isEmpty() ? QString() : QStringLiteral("Icon=") + m_iconName + QLatin1Char('\n');
    const QByteArray text = (QStringLiteral("[Desktop Entry]\nType=Application\nName=") + m_name
                             + QStringLiteral("\nExec=") + DesktopEntryQuoting::execArgument(m_executable)
                             + QLatin1Char('\n') + icon + QStringLiteral("X-GNOME-Autostart-enabled=true\n"))
                                .toUtf8();
    const QString folder = QFileInfo(m_entryFile).absolutePath();
    if (!QDir().mkpath(folder))
        throw ServiceManagementError("Cannot create " + folder.toStdString());
    // QSaveFile writes to a separate file and replaces the entry only on commit(), so a failed
    // write leaves any earlier entry as it was.
    QSaveFile file(m_entryFile);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit())
        throw ServiceManagementError("Cannot write " + m_entryFile.toStdString() + ": "
                                     + file.errorString().toStdString());
}

void AutostartLoginItem::unregisterItem() const
{
    QFile file(m_entryFile);
    // An entry that is already gone counts as removed.
    if (file.exists() && !file.remove())
        throw ServiceManagementError("Cannot remove " + m_entryFile.toStdString() + ": "
                                     + file.errorString().toStdString());
}

} // namespace quillmere
