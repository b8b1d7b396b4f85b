#include "DashboardPages.h"

#include "QuillmereCore/RegularFile.h"

#include <QDir>

namespace quillmere {

std::optional<QByteArray> DashboardPages::file(const QString& path) const
{
    if (path == QLatin1String("battery-dashboard.html"))
        return html;
    if (path == QLatin1String("battery-data.js"))
        return dataScript;
    // Empty parts are dropped, so "daily-history//day.js" is the day's script.
    const QStringList parts = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (parts.size() != 2 || parts[0] != QLatin1String("daily-history") || !parts[1].endsWith(QLatin1String(".js")))
        return std::nullopt;
    const auto day = days.find(parts[1].chopped(3));
    if (day == days.end())
        return std::nullopt;
    return day->second;
}

std::optional<QByteArray> DashboardPages::asset(const QString& path, const QString& folder)
{
    const QLatin1String prefix("dashboard/");
    if (!path.startsWith(prefix))
        return std::nullopt;
    const QString name = path.mid(prefix.size());
    // The page's files lie flat in the folder: nothing above or beside it, no
    // hidden file and never the template itself. A NUL would cut the name short
    // at the system's door.
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.contains(QChar(u'\0'))
        || name.startsWith(QLatin1Char('.')) || name == QLatin1String(templateName))
        return std::nullopt;
    // Only a regular file is read: a link could lead out of the folder and a
    // pipe would stall the page's thread.
    return RegularFile::read(QDir(folder).filePath(name));
}

} // namespace quillmere
