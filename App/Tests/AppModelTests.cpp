/*
 * Tests AppModel through ModelFixture, which supplies a temporary container and home, a fake
 * notification center and a fake desktop. The fake center records posted names and delivers
 * incoming ones; the fake desktop records each call as a short string. update() applies an edit
 * callback to the settings. The tests then compare the posted notifications, the desktop calls and
 * the saved settings file against what the edit changed. Other tests cover snapshot reloads on
 * recorded signals, settings written by another process, taskbar presence, icon styles, installed
 * locations and open-at-login.
 */
#include "ModelFixture.h"

#include "AppIconArt.h"
#include "AppModel.h"

#include "QuillmereCore/Signal.h"
#include "TestSupport/LogCapture.h"
#include "TestSupport/TestSupport.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace quillmere;
using test::ModelFixture;
using test::snapshotAt;

namespace {
namespace QUILLMERE_UNIT_ID {

namespace {

// These are the posted forms of the signals, compared against the fake center's posted() list.
const QString refresh = notificationName(Signal::refresh);
const QString settingsChanged = notificationName(Signal::settingsChanged);

} // namespace

// The edit writes back the value already there. No signal, no settings file, no post and no
// desktop call follow, so update() must compare the settings before and after the edit.
TEST(AppModel, AnUpdateThatChangesNothingHasNoEffect)
{
    ModelFixture fixture;
    auto model = fixture.model();
    int published = 0;
    QObject::connect(model.get(), &AppModel::settingsChanged, [&] { ++published; });
    model->update([](Settings& settings) { settings.setShowInDock(settings.showInDock()); });
    EXPECT_EQ(published, 0);
    EXPECT_FALSE(QFileInfo::exists(fixture.settingsFile()));
    EXPECT_TRUE(fixture.center->posted().isEmpty());
    EXPECT_TRUE(fixture.desktop->calls.isEmpty());
}

// Each change is published and saved once; only a new language or nickname
// asks the agent for a reading, and only the taskbar, icon and look fields
// reach the desktop.
TEST(AppModel, AnUpdateSavesOnceAndAppliesWhatChanged)
{
    // refreshes is the expected count of refresh posts. desktop is the exact list of desktop calls
    // expected for the edit.
    struct Case {
        const char* name;
        std::function<void(Settings&)> edit;
        int refreshes;
        QStringList desktop;
    };
    const Case cases[] = {
        {"language", [](Settings& s) { s.language = Language::arabic; }, 1, {}},
        {"charger nickname", [](Settings& s) { s.nameCharger(QStringLiteral("sig-1"), QStringLiteral("Desk")); }, 1, {}},
        {"language and nickname",
         [](Settings& s) {
             // Both changes in a single update still yield exactly one refresh post.
             s.language = Language::arabic;
             s.nameCharger(QStringLiteral("sig-1"), QStringLiteral("Desk"));
         },
         1,
         {}},
        {"hidden from the taskbar", [](Settings& s) { s.setShowInDock(false); }, 0, {QStringLiteral("accessory")}},
        {"dark look", [](Settings& s) { s.appearance = AppAppearance::dark; }, 0, {QStringLiteral("look dark")}},
        {"an alert switch", [](Settings& s) { s.nightAlert = false; }, 0, {}},
    };
    // A fresh fixture for each case makes every count start at zero.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ModelFixture fixture;
        auto model = fixture.model();
        model->update(c.edit);
        EXPECT_EQ(fixture.center->posted().count(refresh), c.refreshes);
        EXPECT_EQ(fixture.center->posted().count(settingsChanged), 1);
        EXPECT_EQ(fixture.desktop->calls, c.desktop);
        // The expected settings are the same edit applied to English defaults, so the model must
        // start from English defaults as well.
        Settings expected(Language::english);
        c.edit(expected);
        EXPECT_EQ(model->settings(), expected);
        // The saved file must equal the JSON form of the expected settings.
        const auto saved = nlohmann::json::parse(test::readFile(fixture.settingsFile()).toStdString());
        EXPECT_EQ(saved, nlohmann::json(expected));
    }
}

// The container root is a plain file, so saving fails and the failure is logged once. The
// in-memory settings, the refresh post and the look call still happen. posted() holds only
// refresh, so no settingsChanged goes out when the save fails.
TEST(AppModel, TheEffectsRunWhenTheSaveFails)
{
    ModelFixture fixture;
    // A file where the container's folder should be: nothing can be written in it.
    test::writeFile(fixture.containerRoot, "not a folder");
    auto model = fixture.model();
    test::LogCapture log;
    model->update([](Settings& s) {
        s.language = Language::arabic;
        s.appearance = AppAppearance::light;
    });
    EXPECT_EQ(model->settings().language, Language::arabic);
    EXPECT_EQ(fixture.center->posted(), QStringList {refresh});
    EXPECT_EQ(fixture.desktop->calls, QStringList {QStringLiteral("look light")});
    EXPECT_EQ(log.messages().filter(QStringLiteral("Settings save failed: ")).size(), 1) << log.messages().join('\n').toStdString();
}

// The first call writes the defaults. The second call finds a file and leaves it untouched:
// existence decides, not validity.
TEST(AppModel, TheInitialSettingsAreWrittenOnlyWhenThereAreNone)
{
    ModelFixture fixture;
    fixture.model()->saveInitialSettings();
    EXPECT_EQ(nlohmann::json::parse(test::readFile(fixture.settingsFile()).toStdString()),
              nlohmann::json(Settings(Language::english)));
    // An invalid file stays until the next change overwrites it.
    test::writeFile(fixture.settingsFile(), "{broken");
    fixture.model()->saveInitialSettings();
    EXPECT_EQ(test::readFile(fixture.settingsFile()), QByteArray("{broken"));
}

// Each recorded delivery is handled on the event loop, hence waitUntil on readingCount. The count
// goes up even when the snapshot cannot be parsed; the old figures are then kept and one line is
// logged. Once the file is deleted, the snapshot is cleared.
TEST(AppModel, EveryRecordedSignalCountsAndReloadsTheSnapshot)
{
    ModelFixture fixture;
    WidgetSnapshotFile::save(SharedContainer(fixture.containerRoot), snapshotAt(1000, 64));
    auto model = fixture.model();
    ASSERT_TRUE(model->snapshot());
    EXPECT_EQ(model->snapshot()->current.charge, 64);

    const QString recorded = notificationName(Signal::recorded);
    WidgetSnapshotFile::save(SharedContainer(fixture.containerRoot), snapshotAt(1060, 63));
    fixture.center->deliver(recorded);
    ASSERT_TRUE(test::waitUntil([&] { return model->readingCount() == 1; }));
    EXPECT_EQ(model->snapshot()->current.charge, 63);

    // Unreadable: the old figures stay, and the signal still counts.
    test::LogCapture log;
    test::writeFile(fixture.snapshotFile(), "{\"current\":");
    fixture.center->deliver(recorded);
    ASSERT_TRUE(test::waitUntil([&] { return model->readingCount() == 2; }));
    ASSERT_TRUE(model->snapshot());
    EXPECT_EQ(model->snapshot()->current.charge, 63);
    EXPECT_EQ(log.messages().filter(QStringLiteral("Widget snapshot unreadable: ")).size(), 1);

    // Deleted: there are no figures any more.
    QFile::remove(fixture.snapshotFile());
    fixture.center->deliver(recorded);
    ASSERT_TRUE(test::waitUntil([&] { return model->readingCount() == 3; }));
    EXPECT_FALSE(model->snapshot());
}

// The first delivery carries different settings and is published once. The second finds nothing
// new, and the 200 ms of event processing give it the chance to publish again, which must not
// happen.
TEST(AppModel, ASettingsChangeOfAnotherWriterIsTakenOnlyWhenItDiffers)
{
    ModelFixture fixture;
    auto model = fixture.model();
    int published = 0;
    QObject::connect(model.get(), &AppModel::settingsChanged, [&] { ++published; });
    Settings arabic(Language::arabic);
    test::writeFile(fixture.settingsFile(), QByteArray::fromStdString(nlohmann::json(arabic).dump()));
    fixture.center->deliver(settingsChanged);
    ASSERT_TRUE(test::waitUntil([&] { return published == 1; }));
    EXPECT_EQ(model->settings(), arabic);
    fixture.center->deliver(settingsChanged);
    test::processEventsFor(std::chrono::milliseconds(200));
    EXPECT_EQ(published, 1);
    // Taking them over neither saves nor applies anything.
    EXPECT_TRUE(fixture.center->posted().isEmpty());
    EXPECT_TRUE(fixture.desktop->calls.isEmpty());
}

// With the dock hidden, an open window brings "regular" and "activate". A second call while the
// window stays open adds nothing, and closing it returns to "accessory".
TEST(AppModel, TheTaskbarPresenceFollowsTheSettingAndTheOpenWindows)
{
    ModelFixture fixture;
    auto model = fixture.model();
    model->update([](Settings& s) { s.setShowInDock(false); });
    EXPECT_EQ(fixture.desktop->calls, QStringList {QStringLiteral("accessory")});
    // A window opens: in the taskbar and to the front.
    fixture.desktop->open = true;
    model->applyDockPolicy(nullptr);
    // Nothing changes while it stays open.
    model->applyDockPolicy(nullptr);
    fixture.desktop->open = false;
    model->applyDockPolicy(nullptr);
    EXPECT_EQ(fixture.desktop->calls, QStringList({QStringLiteral("accessory"), QStringLiteral("regular"),
                                                   QStringLiteral("activate"), QStringLiteral("accessory")}));
}

// Aurora and pearl are drawn and named in the call. Returning to classic asks for the bundle's own
// icon instead.
TEST(AppModel, TheClassicIconIsTheBundlesAndOtherStylesAreDrawn)
{
    ModelFixture fixture;
    auto model = fixture.model();
    model->update([](Settings& s) { s.appIconStyle = AppIconStyle::aurora; });
    model->update([](Settings& s) { s.appIconStyle = AppIconStyle::pearl; });
    model->update([](Settings& s) { s.appIconStyle = AppIconStyle::classic; });
    EXPECT_EQ(fixture.desktop->calls, QStringList({QStringLiteral("icon drawn aurora"), QStringLiteral("icon drawn pearl"),
                                                   QStringLiteral("bundle icon")}));
}

// The home folder's Applications and .local/opt, and /usr/bin, count as installed; a build folder
// does not. A link is judged by its target, a missing bundle is refused, and "ApplicationsX" is
// refused, so the folder name must match whole.
TEST(AppModel, InstalledLocations)
{
    QTemporaryDir home;
    const auto place = [&](const QString& relative) {
        const QString path = home.filePath(relative);
        EXPECT_TRUE(QDir().mkpath(path));
        return path;
    };
    const QString build = place(QStringLiteral("src/build/Quillmere.app"));
    const QString linked = home.filePath(QStringLiteral("Applications/Linked.app"));
    place(QStringLiteral("Applications"));
    ASSERT_TRUE(QFile::link(build, linked));
    struct Case {
        QString bundle;
        bool installed;
    };
    const Case cases[] = {
        {place(QStringLiteral("Applications/Quillmere.app")), true},
        {place(QStringLiteral(".local/opt/Quillmere.app")), true},
        {QStringLiteral("/usr/bin"), true},
        {build, false},
        // A link from an installed place into a build folder is the build folder.
        {linked, false},
        {home.filePath(QStringLiteral("Applications/Missing.app")), false},
        {place(QStringLiteral("ApplicationsX/Quillmere.app")), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bundle.toStdString());
        EXPECT_EQ(AppModel::isInstalledLocation(c.bundle, home.path()), c.installed);
    }
}

TEST(AppModel, OpenAtLoginIsTurnedOnOnceAndOnlyFromAnInstalledLocation)
{
    ModelFixture fixture;
    // This user-defaults file records that open-at-login has already been switched on once.
    const QString defaults = fixture.home.filePath(QStringLiteral(".config/app.quillmere.Quillmere.conf"));

    // From a build folder: nothing, and the first installed start still gets it.
    fixture.model()->enableOpenAtLoginOnce();
    EXPECT_FALSE(QFileInfo::exists(fixture.autostartEntry()));
    EXPECT_FALSE(UserDefaults(defaults).boolean(AppModel::openAtLoginDefaultedKey));

    const QString installed = fixture.home.filePath(QStringLiteral("Applications/Quillmere.app"));
    ASSERT_TRUE(QDir().mkpath(installed));
    auto model = fixture.model(installed);
    model->enableOpenAtLoginOnce();
    EXPECT_TRUE(model->opensAtLogin());
    EXPECT_TRUE(UserDefaults(defaults).boolean(AppModel::openAtLoginDefaultedKey));

    // The user turns it off; later starts leave it off.
    model->setOpensAtLogin(false);
    EXPECT_FALSE(QFileInfo::exists(fixture.autostartEntry()));
    // The key is already set, so a new model from the installed location does not switch
    // open-at-login back on.
    fixture.model(installed)->enableOpenAtLoginOnce();
    EXPECT_FALSE(QFileInfo::exists(fixture.autostartEntry()));
}
} // namespace QUILLMERE_UNIT_ID
} // namespace
