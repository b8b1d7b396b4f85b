#pragma once

#include "AppIconSource.h"

#include <QByteArray>
#include <QCache>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <map>
#include <memory>
#include <optional>

class QPainter;

namespace quillmere {

class BatteryStore;

// Small square pictures of the apps and system processes the dashboard names,
// and a few facts about the app behind a name. Names and paths come from the
// page, so they reach the file system only as an app folder directly inside one
// of the application folders; anything else gets the drawn system tile. Lives
// on the main thread.
class AppIcons final : public AppIconSource {
public:
    // Pixels a side of every picture.
    static constexpr int side = 64;
    // Pictures kept at most; the least recently used goes first.
    static constexpr int cacheLimit = 256;
    // The symbol of anything not in the process table.
    static constexpr const char* defaultSymbol = "gearshape.2.fill";

    // Opens the history database at `database` for remembered app paths (none
    // when it cannot be opened). Apps are looked up in `applicationFolders`, in order.
    AppIcons(const QString& database, QStringList applicationFolders = defaultApplicationFolders());
    ~AppIcons() override;

    AppIcons(const AppIcons&) = delete;
    AppIcons& operator=(const AppIcons&) = delete;

    // "/Applications", "/System/Applications", "/System/Applications/Utilities"
    // and the home folder's "Applications".
    static QStringList defaultApplicationFolders();

    // PNG bytes for an explicit app path (cache key "path:" and the path).
    QByteArray iconForPath(const QString& path) override;
    // PNG bytes for an app or process name (the empty text when the page gave
    // none); the app's remembered or installed path, else the process's symbol.
    QByteArray iconForName(const QString& name) override;

    // "kind" ("app" or "system"), and as far as known "path", "bundle_id",
    // "version", "category", "electron", "system_app".
    QVariantMap info(const QString& name);

    // The installed "<name>.app" in the first application folder that holds
    // one; none for a name with "/", NUL or a leading ".".
    std::optional<QString> installedApp(const QString& name) const;
    // The path resolved to an app folder directly inside an application
    // folder; none for anything else, links out of those folders included.
    std::optional<QString> allowedApp(const QString& path) const;

    static bool isSafeName(const QString& name);
    static QString symbol(const QString& process);
    static const std::map<QString, QString>& processSymbols();
    // The gray tile with the symbol, inset by 6 on every side of rect.
    static void drawSystemTile(QPainter& painter, const QString& symbol, const QRectF& rect);

    // The app path the history database remembers for a name; none without
    // a database or such an app (a database error is logged).
    std::optional<QString> rememberedPath(const QString& name);

    // How many pictures have been drawn, for the cache's tests.
    int drawn() const { return m_drawn; }

private:
    QByteArray icon(const QString& key, const std::optional<QString>& path, const QString& symbol);

    std::shared_ptr<BatteryStore> m_store;
    QStringList m_folders; // canonical, existing
    QCache<QString, QByteArray> m_cache;
    int m_drawn = 0;
};

} // namespace quillmere
