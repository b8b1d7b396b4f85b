/*
 * Turns app paths and app or process names into PNG icon bytes, and describes apps for the page. A
 * name resolves to a path remembered in the battery store, else to an installed bundle; allowedApp
 * then admits only a canonical .app directory lying directly in one of the application folders. An
 * admitted bundle is drawn by DesktopAppIcon, anything else as a gray tile with a symbol. Each
 * result is cached under its key, so only misses draw and count in m_drawn.
 */
#include "AppIcons.h"

#include "AppLog.h"
#include "DesktopAppIcon.h"
#include "IconTile.h"

#include "Platform/Bundle/Bundle.h"
#include "QuillmereStorage/BatteryStore.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPainter>

#include <exception>

namespace quillmere {
namespace {

constexpr const char* appSuffix = ".app";

} // namespace

AppIcons::AppIcons(const QString& database, QStringList applicationFolders)
    : m_cache(cacheLimit)
{
    // Failing to open the store is not fatal: m_store stays empty, and rememberedPath then answers
    // none.
    try {
        m_store = BatteryStore::open(database);
    } catch (const std::exception& error) {
        // Names are then looked up among the installed apps only.
        qCInfo(appLog(), "App icons without remembered paths: %s", error.what());
    }
    for (const QString& folder : applicationFolders) {
        // Folders are kept in canonical form so that allowedApp can compare them with a resolved
        // bundle's parent as plain strings.
        const QString canonical = QFileInfo(folder).canonicalFilePath();
        if (!canonical.isEmpty()) // a folder that is not there holds no apps
            m_folders.append(canonical);
    }
}

AppIcons::~AppIcons() = default;

QStringList AppIcons::defaultApplicationFolders()
{
    // Utilities is listed on its own because allowedApp admits only bundles whose parent is a
    // listed folder, not bundles nested deeper.
    return {QStringLiteral("/Applications"), QStringLiteral("/System/Applications"),
            QStringLiteral("/System/Applications/Utilities"), QDir::homePath() + QStringLiteral("/Applications")};
}

const std::map<QString, QString>& AppIcons::processSymbols()
{
    // Built once, on the first call. Several processes share a symbol, and symbol gives an
    // unlisted process defaultSymbol.
    static const std::map<QString, QString> table {
        {QStringLiteral("WindowServer"), QStringLiteral("display")},
        {QStringLiteral("kernel_task"), QStringLiteral("cpu.fill")},
        {QStringLiteral("coreaudiod"), QStringLiteral("speaker.wave.2.fill")},
        {QStringLiteral("corebrightnessd"), QStringLiteral("sun.max.fill")},
        {QStringLiteral("com.apple.WebKit.GPU"), QStringLiteral("globe")},
        {QStringLiteral("com.apple.WebKit.WebContent"), QStringLiteral("globe")},
        {QStringLiteral("com.apple.WebKit.Networking"), QStringLiteral("arrow.up.arrow.down")},
        {QStringLiteral("VTDecoderXPCService"), QStringLiteral("play.fill")},
        {QStringLiteral("VTEncoderXPCService"), QStringLiteral("record.circle")},
        {QStringLiteral("PerfPowerServices"), QStringLiteral("bolt.fill")},
        {QStringLiteral("mds"), QStringLiteral("magnifyingglass")},
        {QStringLiteral("mds_stores"), QStringLiteral("magnifyingglass")},
        {QStringLiteral("mdworker"), QStringLiteral("magnifyingglass")},
        {QStringLiteral("mdworker_shared"), QStringLiteral("magnifyingglass")},
        {QStringLiteral("corespotlightd"), QStringLiteral("magnifyingglass")},
        {QStringLiteral("backupd"), QStringLiteral("clock.arrow.circlepath")},
        {QStringLiteral("cloudd"), QStringLiteral("icloud.fill")},
        {QStringLiteral("bird"), QStringLiteral("icloud.fill")},
        {QStringLiteral("photoanalysisd"), QStringLiteral("photo.fill")},
        {QStringLiteral("mediaanalysisd"), QStringLiteral("photo.fill")},
        {QStringLiteral("nsurlsessiond"), QStringLiteral("arrow.down.to.line")},
        {QStringLiteral("softwareupdated"), QStringLiteral("arrow.triangle.2.circlepath")},
        {QStringLiteral("bluetoothd"), QStringLiteral("dot.radiowaves.left.and.right")},
        {QStringLiteral("airportd"), QStringLiteral("wifi")},
    };
    return table;
}

QString AppIcons::symbol(const QString& process)
{
    const auto& table = processSymbols();
    const auto found = table.find(process);
    return found == table.end() ? QString::fromLatin1(defaultSymbol) : found->second;
}

bool AppIcons::isSafeName(const QString& name)
{
    // Rejecting '/', NUL and a leading dot keeps name + ".app" a single entry inside a folder:
    // "../X" and ".hidden" both fail.
    return !name.isEmpty() && !name.contains(u'/') && !name.contains(QChar(0)) && !name.startsWith(u'.');
}

std::optional<QString> AppIcons::allowedApp(const QString& path) const
{
    // A NUL, a relative path or a missing .app suffix is refused before the file system is
    // touched.
    if (path.contains(QChar(0)) || !QDir::isAbsolutePath(path) || !path.endsWith(QLatin1String(appSuffix)))
        return std::nullopt;
    // canonicalFilePath resolves symlinks and '..' and is empty for a path that does not exist.
    // The resolved name must still end in .app, so a link called X.app that points at another
    // directory fails.
    const QFileInfo resolved(QFileInfo(path).canonicalFilePath());
    if (resolved.filePath().isEmpty() || !resolved.isDir()
        || !resolved.fileName().endsWith(QLatin1String(appSuffix)))
        return std::nullopt;
    // Only a direct child counts: "/Applications/../tmp/X.app" resolves to "/tmp/X.app", whose
    // parent /tmp is not listed.
    if (!m_folders.contains(resolved.path()))
        return std::nullopt;
    return resolved.filePath();
}

std::optional<QString> AppIcons::installedApp(const QString& name) const
{
    if (!isSafeName(name))
        return std::nullopt;
    // Folders are tried in the order given, and the first admitted bundle wins.
    for (const QString& folder : m_folders) {
        const QString candidate = folder + u'/' + name + QLatin1String(appSuffix);
        if (QFileInfo::exists(candidate) && allowedApp(candidate))
            return candidate;
    }
    return std::nullopt;
}

std::optional<QString> AppIcons::rememberedPath(const QString& name)
{
    if (!m_store)
        return std::nullopt;
    // A read error is logged and treated as no remembered path, so the lookup moves on to the
    // installed apps.
    try {
        return m_store->appPath(name);
    } catch (const std::exception& error) {
        qCWarning(appLog(), "Remembered app path unreadable: %s", error.what());
        return std::nullopt;
    }
}

QByteArray AppIcons::iconForPath(const QString& path)
{
    // The prefix keeps a path's cache entry apart from a name's entry of the same text. A path
    // that is not admitted gets the tile with defaultSymbol.
    return icon(QStringLiteral("path:") + path, path, QString::fromLatin1(defaultSymbol));
}

QByteArray AppIcons::iconForName(const QString& name)
{
    // An unsafe name skips both lookups but is still cached under its own text and drawn as a tile
    // with its symbol.
    if (!isSafeName(name))
        return icon(name, std::nullopt, symbol(name));
    // A remembered path comes before an installed bundle; icon still uses it for art only if
    // allowedApp admits it.
    std::optional<QString> path = rememberedPath(name);
    if (!path)
        path = installedApp(name);
    return icon(name, path, symbol(name));
}

QByteArray AppIcons::icon(const QString& key, const std::optional<QString>& path, const QString& symbol)
{
    if (const QByteArray* cached = m_cache.object(key))
        return *cached;

    ++m_drawn;
    QImage picture;
    // DesktopAppIcon may give a null image, which falls through to the tile just as an unadmitted
    // path does.
    if (path) {
        if (const auto app = allowedApp(*path))
            picture = DesktopAppIcon::image(*app, side);
    }
    if (picture.isNull()) {
        picture = QImage(side, side, QImage::Format_ARGB32_Premultiplied);
        picture.fill(Qt::transparent);
        QPainter painter(&picture);
        drawSystemTile(painter, symbol, QRectF(0, 0, side, side));
    }

    QByteArray png;
    QBuffer buffer(&png);
    if (!buffer.open(QIODevice::WriteOnly) || !picture.save(&buffer, "PNG")) {
        qCWarning(appLog(), "App icon could not be made into a PNG");
        png.clear();
    }
    m_cache.insert(key, new QByteArray(png));
    return png;
}

void AppIcons::drawSystemTile(QPainter& painter, const QString& symbol, const QRectF& rect)
{
    constexpr qreal inset = 6;
    const QRectF tile = rect.adjusted(inset, inset, -inset, -inset);
    painter.save();
    // Translating to the inset tile lets IconTile draw from the origin; save and restore undo this
    // for the caller.
    painter.translate(tile.topLeft());
    // A 52-point tile draws its symbol at 26 points, half its side.
    IconTile::draw(painter, symbol, IconTile::Tone::gray, tile.width(), 1);
    painter.restore();
}

QVariantMap AppIcons::info(const QString& name)
{
    // kind stays "system" for an unsafe or unknown name. It also stays "system" for a path that
    // does not end in .app, which is still reported under path.
    QVariantMap result {{QStringLiteral("kind"), QStringLiteral("system")}};
    if (!isSafeName(name))
        return result;
    std::optional<QString> path = rememberedPath(name);
    if (!path)
        path = installedApp(name);
    if (!path)
        return result;
    result.insert(QStringLiteral("path"), *path);
    if (!path->endsWith(QLatin1String(appSuffix)))
        return result;

    result.insert(QStringLiteral("kind"), QStringLiteral("app"));
    bool electron = false;
    // Only a bundle in an application folder is opened.
    if (const auto app = allowedApp(*path)) {
        // Each info key is copied only when the bundle's dictionary has it. electron records
        // whether that framework folder exists inside the bundle.
        const QVariantMap information = Bundle(*app).infoDictionary();
        const std::pair<const char*, const char*> keys[] = {
            {"bundle_id", "CFBundleIdentifier"},
            {"version", "CFBundleShortVersionString"},
            {"category", "LSApplicationCategoryType"},
        };
        for (const auto& [key, infoKey] : keys) {
            const QVariant value = information.value(QString::fromLatin1(infoKey));
            if (value.isValid())
                result.insert(QString::fromLatin1(key), value);
        }
        electron = QFileInfo::exists(*app + QStringLiteral("/Contents/Frameworks/Electron Framework.framework"));
    }
    result.insert(QStringLiteral("electron"), electron);
    result.insert(QStringLiteral("system_app"), path->startsWith(QLatin1String("/System/")));
    return result;
}

} // namespace quillmere
