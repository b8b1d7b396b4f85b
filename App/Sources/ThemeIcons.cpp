/*
 * Writes the application icon into the per-user hicolor theme, one PNG for each entry in the fixed
 * size list, at paths built from a data home and an icon name. install asks the given drawing
 * function for each size and skips any file that already holds the same pixels. It writes the rest
 * through QSaveFile, and a size that fails is logged and passed over.
 */
#include "ThemeIcons.h"
#include "AppLog.h"

#include "Platform/XdgPaths/XdgPaths.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

namespace quillmere {

ThemeIcons::ThemeIcons(QString dataHome, QString iconName)
    : m_dataHome(std::move(dataHome))
    , m_iconName(std::move(iconName))
{
}

ThemeIcons ThemeIcons::forUser(const QString& iconName)
{
    return ThemeIcons(XdgPaths::dataHome(), iconName);
}

QString ThemeIcons::file(int size) const
{
    const QString side = QString::number(size);
    // For size 48 and the name n this gives <dataHome>/icons/hicolor/48x48/apps/n.png.
    return m_dataHome + QStringLiteral("/icons/hicolor/") + side + QLatin1Char('x') + side + QStringLiteral("/apps/")
        + m_iconName + QStringLiteral(".png");
}

QStringList ThemeIcons::install(const std::function<QImage(int size)>& art) const
{
    QStringList written;
    for (const int size : sizes) {
        // Compared as the file stores it (straight alpha), so a picture
        // written once reads back equal and is not written again.
        const QImage wanted = art(size).convertToFormat(QImage::Format_ARGB32);
        const QString path = file(size);
        const QImage present(path);
        if (!present.isNull() && present.convertToFormat(QImage::Format_ARGB32) == wanted)
            continue;
        const QString folder = QFileInfo(path).absolutePath();
        // mkpath also succeeds when the folder already exists.
        if (!QDir().mkpath(folder)) {
            qCCritical(appLog(), "Cannot write the icon %s: cannot create %s", qUtf8Printable(path), qUtf8Printable(folder));
            continue;
        }
        QSaveFile out(path);
        // commit replaces the target only once the whole PNG has been written, so a failed write
        // leaves any earlier file as it was.
        if (!out.open(QIODevice::WriteOnly) || !wanted.save(&out, "PNG") || !out.commit()) {
            qCCritical(appLog(), "Cannot write the icon %s: %s", qUtf8Printable(path), qUtf8Printable(out.errorString()));
            continue;
        }
        written << path;
    }
    return written;
}

} // namespace quillmere
