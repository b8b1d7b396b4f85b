/*
 * Tests AppIcons against a temporary tree that SetUp builds fresh for each test. The tree holds
 * bundles whose own icon is a red 32×32 PNG: one in an Applications folder, one in a home
 * Applications folder, one outside both and reached only through a symbolic link, and one nested a
 * level deeper. SetUp also writes a BatteryStore database that remembers two app paths. Each test
 * builds an AppIcons over that database and a folder list, then decodes the returned PNG bytes to
 * tell a bundle's own icon from a drawn system tile. Further tests cover the cache, the info()
 * map, an unusable database path and every process symbol.
 */
#include "AppIcons.h"

#include "QuillmereStorage/BatteryStore.h"
#include "Shared/SystemSymbol.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <set>

using namespace quillmere;

namespace {
namespace QUILLMERE_UNIT_ID {

namespace {

// QDir().mkpath creates the parent folders first, because QFile::open does not. The ASSERT_TRUE
// only leaves this helper, so the calling test goes on after a failed open.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// A bundle whose own icon is a plain red square, with the facts info() reports.
void makeRedApp(const QString& bundle, const QString& identifier)
{
    // The plist names the icon "own" with no extension, and the only image in Resources is
    // own.png. So a passing red check means AppIcons found that file from the bare name.
    writeFile(bundle + "/Contents/Info.plist",
              QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                             "<key>CFBundleIdentifier</key><string>%1</string>"
                             "<key>CFBundleShortVersionString</key><string>2.5</string>"
                             "<key>CFBundleIconFile</key><string>own</string>"
                             "</dict></plist>\n")
                  .arg(identifier)
                  .toUtf8());
    // The source image is 32 pixels square, while isRed demands AppIcons::side. A bundle that
    // passes therefore shows that the icon was rescaled to the tile size.
    QImage red(32, 32, QImage::Format_ARGB32);
    red.fill(Qt::red);
    QDir().mkpath(bundle + "/Contents/Resources");
    ASSERT_TRUE(red.save(bundle + "/Contents/Resources/own.png"));
}

QImage decoded(const QByteArray& png)
{
    return QImage::fromData(png, "PNG");
}

// Both the size and the centre pixel must match. A gray system tile fails on the colour, and bytes
// that do not decode give a null image that fails on the size.
bool isRed(const QByteArray& png)
{
    const QImage picture = decoded(png);
    return picture.size() == QSize(AppIcons::side, AppIcons::side) && picture.pixelColor(32, 32) == QColor(Qt::red);
}

class AppIconsTest : public ::testing::Test {
protected:
    // Evil.app inside apps is only a link to the outside folder, and Deep.app sits one level below
    // apps. The store remembers "Tool" as a plain executable and "Remembered" as Own.app. The
    // store handle is released when SetUp returns, before any AppIcons opens the file.
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        apps = m_dir.filePath("Applications");
        home = m_dir.filePath("home/Applications");
        outside = m_dir.filePath("outside");
        makeRedApp(apps + "/Own.app", "com.example.own");
        makeRedApp(home + "/Mine.app", "com.example.mine");
        makeRedApp(outside + "/Evil.app", "com.example.evil");
        makeRedApp(apps + "/Sub/Deep.app", "com.example.deep");
        ASSERT_TRUE(QFile::link(outside + "/Evil.app", apps + "/Evil.app"));
        database = m_dir.filePath("db/Quillmere.sqlite");
        const auto store = BatteryStore::open(database);
        store->rememberAppPaths({{"Tool", "/usr/bin/tool"}, {"Remembered", apps + "/Own.app"}});
    }

    // The folder order is apps, then a folder that does not exist, then home. The "found after the
    // system folders" case depends on the missing folder being passed over and home still being
    // searched.
    AppIcons icons() { return AppIcons(database, {apps, m_dir.filePath("missing"), home}); }

    QTemporaryDir m_dir;
    QString apps, home, outside, database;
};

} // namespace

// The lookup is case-sensitive: "Kernel_task" differs from "kernel_task" only by case, yet it gets
// a different symbol.
TEST_F(AppIconsTest, SystemTileCarriesTheProcessSymbol)
{
    AppIcons icons = this->icons();
    EXPECT_EQ(AppIcons::symbol("kernel_task"), "cpu.fill");
    EXPECT_EQ(AppIcons::symbol("airportd"), "wifi");
    EXPECT_EQ(AppIcons::symbol("Kernel_task"), "gearshape.2.fill");
    EXPECT_EQ(AppIcons::processSymbols().size(), 24u);

    const QImage kernel = decoded(icons.iconForName("kernel_task"));
    const QImage unknown = decoded(icons.iconForName("SomethingElse"));
    ASSERT_EQ(kernel.size(), QSize(64, 64));
    // Inset by 6: the border is clear, the tile's edge is gray.
    EXPECT_EQ(kernel.pixelColor(2, 32).alpha(), 0);
    // x = 8 lies just inside the 6-pixel inset, so it samples the tile's gray edge. The red and
    // blue channels are checked to within ±20.
    const QColor edge = kernel.pixelColor(8, 32);
    EXPECT_NEAR(edge.red(), 142, 20);
    EXPECT_NEAR(edge.blue(), 147, 20);
    EXPECT_NE(kernel, unknown);
    // The default symbol is the same picture whichever way it is reached.
    EXPECT_EQ(unknown, decoded(icons.iconForPath("/nowhere/Gone.app")));
}

// The first table checks that iconForPath and allowedApp agree on every path. A link pointing
// outside, a nested bundle, a relative path, a file inside a bundle and an embedded NUL are all
// refused. "../Applications/./Own.app" still resolves to a direct child of apps, so it is
// accepted.
TEST_F(AppIconsTest, ReachesOnlyAppsDirectlyInsideTheApplicationFolders)
{
    struct Case {
        const char* name;
        QString path;
        bool ownIcon;
    };
    const Case paths[] = {
        {"app in a folder", apps + "/Own.app", true},
        {"redundant components", apps + "/../Applications/./Own.app", true},
        {"the home folder's apps", home + "/Mine.app", true},
        {"link out of the folder", apps + "/Evil.app", false},
        {"climbing out", apps + "/../outside/Evil.app", false},
        {"outside every folder", outside + "/Evil.app", false},
        {"nested a level deeper", apps + "/Sub/Deep.app", false},
        {"relative", "Applications/Own.app", false},
        {"not an app", apps + "/Own.app/Contents/Info.plist", false},
        {"NUL inside", apps + "/Own.app" + QChar(0) + "/x.app", false},
    };
    AppIcons icons = this->icons();
    for (const Case& c : paths) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(isRed(icons.iconForPath(c.path)), c.ownIcon);
        EXPECT_EQ(icons.allowedApp(c.path).has_value(), c.ownIcon);
    }

    struct NameCase {
        const char* name;
        QString appName;
        bool ownIcon;
    };
    // A name is tried as a bundle in the folders, and the database can also supply a path, as it
    // does for "Remembered". Names containing a slash, a leading dot or a NUL, and the empty name,
    // get the tile instead.
    const NameCase names[] = {
        {"installed", "Own", true},
        {"remembered", "Remembered", true},
        {"found after the system folders", "Mine", true},
        {"link out of the folder", "Evil", false},
        {"climbing", "../outside/Evil", false},
        {"slash", "Sub/Deep", false},
        {"leading dot", ".Own", false},
        {"NUL", QString("Own") + QChar(0), false},
        {"empty", "", false},
    };
    for (const NameCase& c : names) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(isRed(icons.iconForName(c.appName)), c.ownIcon);
    }
    EXPECT_EQ(icons.installedApp("Mine"), home + "/Mine.app");
    // A climbing name is refused even though it would resolve to the real Own.app.
    EXPECT_FALSE(icons.installedApp("../Applications/Own"));
}

// drawn() counts renderings, so a cache hit leaves it unchanged. With cacheLimit = N, the loop
// adds N process names on top of the name key and the path key "kernel_task": N + 2 keys in all.
// At least two must be evicted. The name key is touched in every iteration, so the least recent
// keys are the path key and "process 0", and asking for "process 0" again costs exactly one new
// drawing.
TEST_F(AppIconsTest, CacheKeepsTheMostRecentlyUsedWithinItsBound)
{
    AppIcons icons = this->icons();
    const QByteArray first = icons.iconForName("kernel_task");
    EXPECT_EQ(icons.iconForName("kernel_task"), first);
    EXPECT_EQ(icons.drawn(), 1);
    // Path and name keys never meet.
    icons.iconForPath("kernel_task");
    EXPECT_EQ(icons.drawn(), 2);

    for (int i = 0; i < AppIcons::cacheLimit; ++i) {
        icons.iconForName("kernel_task"); // kept in use
        icons.iconForName(QStringLiteral("process %1").arg(i));
    }
    const int afterFill = icons.drawn();
    EXPECT_EQ(icons.iconForName("kernel_task"), first);
    EXPECT_EQ(icons.drawn(), afterFill);
    icons.iconForName("process 0"); // the least recently used went first
    EXPECT_EQ(icons.drawn(), afterFill + 1);
}

TEST_F(AppIconsTest, InfoDescribesTheAppBehindAName)
{
    AppIcons icons = this->icons();
    // An empty "Electron Framework.framework" folder is enough to make info() report electron as
    // true.
    QDir().mkpath(apps + "/Own.app/Contents/Frameworks/Electron Framework.framework");

    const QVariantMap own = icons.info("Own");
    EXPECT_EQ(own.value("kind"), "app");
    EXPECT_EQ(own.value("path"), apps + "/Own.app");
    EXPECT_EQ(own.value("bundle_id"), "com.example.own");
    EXPECT_EQ(own.value("version"), "2.5");
    // The plist has no category key, so the map carries none.
    EXPECT_FALSE(own.contains("category"));
    EXPECT_EQ(own.value("electron"), true);
    EXPECT_EQ(own.value("system_app"), false);

    // A remembered path that is not a bundle keeps its path but is reported as kind "system".
    const QVariantMap tool = icons.info("Tool");
    EXPECT_EQ(tool, (QVariantMap {{"kind", "system"}, {"path", "/usr/bin/tool"}}));
    EXPECT_EQ(icons.info("kernel_task"), (QVariantMap {{"kind", "system"}}));
    // A climbing name gets the bare system map, even though it would reach Own.app.
    EXPECT_EQ(icons.info("../Applications/Own"), (QVariantMap {{"kind", "system"}}));
    // A bundle linked in from elsewhere is named but never opened.
    const QVariantMap evil = icons.info("Evil");
    EXPECT_FALSE(evil.contains("path"));
}

// A plain file stands where the database folder would be created, so no database can exist. Names
// still produce a system map and an icon that decodes.
TEST(AppIcons, WithoutADatabaseNamesAreLookedUpAmongInstalledApps)
{
    QTemporaryDir dir;
    writeFile(dir.filePath("blocker"), "a file where a folder should be");
    AppIcons icons(dir.filePath("blocker/sub/Quillmere.sqlite"), {dir.path()});
    EXPECT_EQ(icons.info("Anything"), (QVariantMap {{"kind", "system"}}));
    EXPECT_FALSE(decoded(icons.iconForName("Anything")).isNull());
}

// The std::set removes duplicate symbols and adds the default one, so each distinct tile is drawn
// once.
TEST(AppIcons, EveryProcessSymbolIsDrawnOnTheTile)
{
    std::set<QString> symbols {AppIcons::defaultSymbol};
    for (const auto& [process, symbol] : AppIcons::processSymbols())
        symbols.insert(symbol);

    // One sheet of every tile, for a reviewer's eye.
    QImage sheet(AppIcons::side * int(symbols.size()), AppIcons::side, QImage::Format_ARGB32_Premultiplied);
    sheet.fill(Qt::white);
    QPainter sheetPainter(&sheet);
    int column = 0;
    for (const QString& symbol : symbols) {
        SCOPED_TRACE(symbol.toStdString());
        EXPECT_TRUE(QFile::exists(SystemSymbol::resourcePath(symbol)));
        QImage tile(AppIcons::side, AppIcons::side, QImage::Format_ARGB32_Premultiplied);
        tile.fill(Qt::transparent);
        {
            QPainter painter(&tile);
            AppIcons::drawSystemTile(painter, symbol, QRectF(0, 0, AppIcons::side, AppIcons::side));
        }
        // White symbol pixels in the middle of the gray tile.
        int white = 0;
        // The central 24×24 square holds 576 pixels. More than 20 of them must have lightness
        // above 240 for the white symbol to count as drawn.
        for (int y = 20; y < 44; ++y) {
            for (int x = 20; x < 44; ++x)
                white += tile.pixelColor(x, y).lightness() > 240 ? 1 : 0;
        }
        EXPECT_GT(white, 20);
        sheetPainter.drawImage(AppIcons::side * column++, 0, tile);
    }
    sheetPainter.end();
    // The sheet is written to a screenshots folder beside the test executable.
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots");
    ASSERT_TRUE(QDir().mkpath(folder));
    EXPECT_TRUE(sheet.save(folder + QStringLiteral("/app-icon-tiles.png")));
}
} // namespace QUILLMERE_UNIT_ID
} // namespace
