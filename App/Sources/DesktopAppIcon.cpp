/*
 * Finds a picture of the application for a bundle path and draws it onto a transparent square of
 * the requested side. The first source is the bundle's CFBundleIconFile in its resources. Failing
 * that, it looks for a desktop entry named after the bundle identifier or the bundle's name, and
 * that entry's Icon key is loaded as a file or as a theme name. The last fallback is a theme icon
 * named after the lowercased bundle name. An empty image means nothing was found.
 */
#include "DesktopAppIcon.h"

#include "Platform/Bundle/Bundle.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QPainter>
#include <QStandardPaths>

namespace quillmere::DesktopAppIcon {
namespace {

// A file name from a bundle or desktop entry: one plain component.
bool isPlainFileName(const QString& name)
{
    // Rejecting a leading dot, slashes and NUL keeps the name to one component inside the folder
    // it is joined to, so ".." and paths that leave that folder never load.
    return !name.isEmpty() && !name.startsWith(u'.') && !name.contains(u'/') && !name.contains(QChar(0));
}

QImage bundleIconFile(const Bundle& bundle)
{
    const QString name = bundle.objectForInfoDictionaryKey(QStringLiteral("CFBundleIconFile")).toString();
    if (!isPlainFileName(name))
        return {};
    QStringList candidates {name};
    // A name without a suffix is tried bare, then with .png, then with .icns: "AppIcon" tries
    // AppIcon, AppIcon.png and AppIcon.icns in that order.
    if (QFileInfo(name).suffix().isEmpty())
        candidates << name + QStringLiteral(".png") << name + QStringLiteral(".icns");
    for (const QString& candidate : candidates) {
        const QImage picture(QDir(bundle.resourcesPath()).filePath(candidate));
        if (!picture.isNull())
            return picture;
    }
    return {};
}

// The "Icon" key of a desktop entry's main group.
QString desktopEntryIcon(const QString& entryPath)
{
    QFile file(entryPath);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    bool inMainGroup = false;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        // Every group header resets the flag, so an Icon= key under a later group is ignored.
        if (line.startsWith(u'['))
            inMainGroup = line == QLatin1String("[Desktop Entry]");
        else if (inMainGroup && line.startsWith(QLatin1String("Icon=")))
            return line.mid(5).trimmed();
    }
    return {};
}

QIcon desktopIcon(const Bundle& bundle)
{
    const QString appName = QFileInfo(bundle.bundlePath()).completeBaseName();
    const QString identifier = bundle.objectForInfoDictionaryKey(QStringLiteral("CFBundleIdentifier")).toString();
    // The names are tried in this order; an empty identifier fails isPlainFileName and is skipped.
    for (const QString& entryName : {identifier, appName, appName.toLower()}) {
        if (!isPlainFileName(entryName))
            continue;
        const QString entry =
            QStandardPaths::locate(QStandardPaths::ApplicationsLocation, entryName + QStringLiteral(".desktop"));
        if (entry.isEmpty())
            continue;
        const QString icon = desktopEntryIcon(entry);
        // An absolute path is loaded as a file; anything else is looked up as a theme icon name.
        const QIcon found = QFileInfo(icon).isAbsolute() ? QIcon(icon) : QIcon::fromTheme(icon);
        if (!found.isNull())
            return found;
    }
    return QIcon::fromTheme(appName.toLower());
}

} // namespace

QImage image(const QString& bundlePath, int side)
{
    const Bundle bundle(bundlePath);
    QImage source = bundleIconFile(bundle);
    if (source.isNull()) {
        const QIcon icon = desktopIcon(bundle);
        if (!icon.isNull())
            source = icon.pixmap(side, side).toImage();
    }
    if (source.isNull())
        return {};

    QImage picture(side, side, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QImage scaled = source.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    // The offsets centre the scaled image: a 200×100 source at side 64 scales to 64×32 and is
    // drawn at (0, 16), with transparent bands above and below.
    painter.drawImage((side - scaled.width()) / 2, (side - scaled.height()) / 2, scaled);
    return picture;
}

} // namespace quillmere::DesktopAppIcon
