/*
 * Reads and writes single preference values in an INI file, opening a fresh QSettings on each call
 * so every read sees the file as it now is and every write is synced before returning. Numbers are
 * stored as C-locale text and parsed back the same way, and Booleans accept either a stored Bool
 * or the text "true".
 */
#include "Platform/UserDefaults/UserDefaults.h"

#include "Platform/XdgPaths/XdgPaths.h"

#include <QLocale>
#include <QSettings>

namespace quillmere {

UserDefaults::UserDefaults(QString file)
    : m_file(std::move(file))
{
}

UserDefaults UserDefaults::forBundleIdentifier(const QString& bundleIdentifier)
{
    return UserDefaults(XdgPaths::configHome() + QLatin1Char('/') + bundleIdentifier + QStringLiteral(".conf"));
}

bool UserDefaults::boolean(const QString& key) const
{
    const QSettings settings(m_file, QSettings::IniFormat);
    const QVariant value = settings.value(key);
    // INI values usually come back as strings, so anything but a Bool or the exact text "true"
    // reads as false.
    return value.typeId() == QMetaType::Bool ? value.toBool() : value.toString() == QLatin1String("true");
}

bool UserDefaults::setBoolean(const QString& key, bool value) const
{
    QSettings settings(m_file, QSettings::IniFormat);
    settings.setValue(key, value);
    settings.sync();
    return settings.status() == QSettings::NoError;
}

std::optional<double> UserDefaults::number(const QString& key) const
{
    const QSettings settings(m_file, QSettings::IniFormat);
    const QVariant value = settings.value(key);
    if (!value.isValid())
        return std::nullopt;
    // Written as decimal text; read back without the locale.
    bool ok = false;
    const double read = QLocale::c().toDouble(value.toString(), &ok);
    return ok ? std::optional<double>(read) : std::nullopt;
}

bool UserDefaults::setNumber(const QString& key, double value) const
{
    QSettings settings(m_file, QSettings::IniFormat);
    // 17 significant digits let any double round-trip exactly, and the C locale keeps '.' as the
    // separator whatever the user's locale.
    settings.setValue(key, QLocale::c().toString(value, 'g', 17));
    settings.sync();
    return settings.status() == QSettings::NoError;
}

} // namespace quillmere
