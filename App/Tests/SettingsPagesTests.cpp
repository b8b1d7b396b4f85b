/*
 * Tests the settings window's pages through SettingsFixture: each control must write its one field
 * through the app model, saving once, while repeated or unknown choices save nothing. Further
 * tests cover how placement and tray look map onto the record's switches, clamping of alert
 * limits, the notification banner, agent and login item statuses, reading the updater when a page
 * appears, the tab kept in the model, and the desktop-dependent launch of its settings panel and
 * notification permission. Saves are counted from settings-changed notifications posted to the
 * fixture's centre.
 */
#include "SettingsFixture.h"

#include "AppearanceSettings.h"
#include "GeneralSettings.h"
#include "IconStyleSection.h"
#include "NotificationSettings.h"
#include "RecordingSettings.h"
#include "SettingsView.h"
#include "QtDesktop.h"

#include "FakeNotificationServer.h"
#include "Platform/UserNotifications/DBusUserNotificationCenter.h"
#include "TestSupport/LogCapture.h"

#include "QuillmereCore/Signal.h"
#include "TestSupport/TestSupport.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QGuiApplication>

#include <gtest/gtest.h>

using namespace quillmere;
using namespace quillmere::test;

namespace {
namespace QUILLMERE_UNIT_ID {

namespace {

using Control = std::function<void(SettingsView&)>;

// Collects one field from each choice map in list order; a choice without the field contributes an
// empty string.
QStringList wordsOf(const QVariantList& choices, const char* field)
{
    QStringList words;
    for (const QVariant& choice : choices)
        words << choice.toMap().value(QString::fromLatin1(field)).toString();
    return words;
}

} // namespace

// Every control of the four pages writes its one field through the model:
// one save, the record and the file holding exactly the edit, and the same
// choice made again saves nothing more.
TEST(SettingsControls, EachControlSavesItsFieldOnce)
{
    struct Case {
        const char* name;
        Control control;
        std::function<void(Settings&)> edit;
    };
    // Each case pairs a control call with the same change made directly on a Settings value. The
    // percentage look clears the tray icon as well as setting the percent, while both looks only
    // add the percent, because the fresh record shows the icon alone.
    const Case cases[] = {
        {"language", [](SettingsView& v) { v.general()->setLanguage("ar"); },
         [](Settings& s) { s.language = Language::arabic; }},
        {"usage sharing", [](SettingsView& v) { v.general()->setShareUsage(false); },
         [](Settings& s) { s.shareUsage = false; }},
        {"dark look", [](SettingsView& v) { v.appearance()->setLook("dark"); },
         [](Settings& s) { s.appearance = AppAppearance::dark; }},
        {"light look", [](SettingsView& v) { v.appearance()->setLook("light"); },
         [](Settings& s) { s.appearance = AppAppearance::light; }},
        {"tray only", [](SettingsView& v) { v.appearance()->setPlacement("menuBar"); },
         [](Settings& s) { s.setShowInDock(false); }},
        {"taskbar only", [](SettingsView& v) { v.appearance()->setPlacement("dock"); },
         [](Settings& s) { s.setShowInMenuBar(false); }},
        {"percentage", [](SettingsView& v) { v.appearance()->setMenuBarLook("percent"); },
         [](Settings& s) {
             s.setMenuBarPercent(true);
             s.setMenuBarBattery(false);
         }},
        {"icon and percentage", [](SettingsView& v) { v.appearance()->setMenuBarLook("both"); },
         [](Settings& s) { s.setMenuBarPercent(true); }},
        {"icon style", [](SettingsView& v) { v.appearance()->iconStyles()->pick("sunset"); },
         [](Settings& s) { s.appIconStyle = AppIconStyle::sunset; }},
        {"low battery off", [](SettingsView& v) { v.notifications()->setSwitch("lowBatteryAlert", false); },
         [](Settings& s) { s.lowBatteryAlert = false; }},
        {"health off", [](SettingsView& v) { v.notifications()->setSwitch("healthAlerts", false); },
         [](Settings& s) { s.healthAlerts = false; }},
        {"cycles off", [](SettingsView& v) { v.notifications()->setSwitch("cycleAlerts", false); },
         [](Settings& s) { s.cycleAlerts = false; }},
        {"high draw off", [](SettingsView& v) { v.notifications()->setSwitch("highDrawAlert", false); },
         [](Settings& s) { s.highDrawAlert = false; }},
        {"night off", [](SettingsView& v) { v.notifications()->setSwitch("nightAlert", false); },
         [](Settings& s) { s.nightAlert = false; }},
        {"every morning", [](SettingsView& v) { v.notifications()->setSwitch("nightAlertDaily", true); },
         [](Settings& s) { s.nightAlertDaily = true; }},
        {"threshold", [](SettingsView& v) { v.notifications()->setLowBatteryThreshold(30); },
         [](Settings& s) { s.setLowBatteryThreshold(30); }},
        {"watts", [](SettingsView& v) { v.notifications()->setHighDrawWatts(25); },
         [](Settings& s) { s.setHighDrawWatts(25); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SettingsFixture fixture;
        // The expected record is the fresh one with the case's edit; the ASSERT rejects a case
        // whose edit leaves the record unchanged, which would pass trivially.
        Settings expected = fixture.appModel->settings();
        c.edit(expected);
        ASSERT_NE(expected, fixture.appModel->settings()) << "the case changes nothing";

        c.control(*fixture.view);
        EXPECT_EQ(fixture.saves(), 1);
        EXPECT_EQ(fixture.appModel->settings(), expected);
        // The file must hold the whole expected record in its JSON form, not just the changed
        // field.
        EXPECT_EQ(fixture.savedFile(), nlohmann::json(expected));

        // Repeating the control must not post a second settings-changed notification.
        c.control(*fixture.view);
        EXPECT_EQ(fixture.saves(), 1) << "the same choice again";
    }
}

// A choice that is already shown, or a word no choice has, leaves the record
// and the file alone and tells the agent nothing.
TEST(SettingsControls, TheShownChoiceOrAnUnknownOneSavesNothing)
{
    struct Case {
        const char* name;
        Control control;
    };
    // Repeats of the fresh record's values (English, sharing on, system look, both places, icon,
    // classic, night on, threshold 20, 15 W) sit beside words no choice accepts, including a
    // switch name the page does not take.
    const Case cases[] = {
        {"English again", [](SettingsView& v) { v.general()->setLanguage("en"); }},
        {"a language of none", [](SettingsView& v) { v.general()->setLanguage("fr"); }},
        {"sharing on again", [](SettingsView& v) { v.general()->setShareUsage(true); }},
        {"system look again", [](SettingsView& v) { v.appearance()->setLook("system"); }},
        {"a look of none", [](SettingsView& v) { v.appearance()->setLook("sepia"); }},
        {"both places again", [](SettingsView& v) { v.appearance()->setPlacement("both"); }},
        {"a place of none", [](SettingsView& v) { v.appearance()->setPlacement("desk"); }},
        {"icon look again", [](SettingsView& v) { v.appearance()->setMenuBarLook("icon"); }},
        {"classic again", [](SettingsView& v) { v.appearance()->iconStyles()->pick("classic"); }},
        {"a style of none", [](SettingsView& v) { v.appearance()->iconStyles()->pick("neon"); }},
        {"night on again", [](SettingsView& v) { v.notifications()->setSwitch("nightAlert", true); }},
        {"a switch of none", [](SettingsView& v) { v.notifications()->setSwitch("welcomed", true); }},
        {"threshold again", [](SettingsView& v) { v.notifications()->setLowBatteryThreshold(20); }},
        {"watts again", [](SettingsView& v) { v.notifications()->setHighDrawWatts(15); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SettingsFixture fixture;
        const Settings before = fixture.appModel->settings();
        c.control(*fixture.view);
        EXPECT_EQ(fixture.appModel->settings(), before);
        // With no save the settings file is never written.
        EXPECT_FALSE(QFileInfo::exists(fixture.settingsFile()));
        // Posting nothing means no notification reaches the agent; the message lists anything that
        // was posted.
        EXPECT_TRUE(fixture.center->posted().isEmpty()) << fixture.center->posted().join(' ').toStdString();
    }
}

// Placement reads from the two switches and writes both at once; no choice
// leaves the application shown nowhere. The same both ways for the tray look.
TEST(AppearanceSettings, PlacementAndTrayLookMapBothWays)
{
    using Placement = AppearanceSettings::Placement;
    using Look = AppearanceSettings::MenuBarLook;
    struct PlacementCase {
        Placement placement;
        bool dock;
        bool menuBar;
    };
    // Every from-to pair is tried, so each switch change is checked from every starting state; no
    // placement sets both switches off.
    const PlacementCase placements[] = {
        {Placement::menuBar, false, true},
        {Placement::dock, true, false},
        {Placement::both, true, true},
    };
    struct LookCase {
        Look look;
        bool battery;
        bool percent;
    };
    // The tray look maps the same way onto the battery-icon and percent switches.
    const LookCase looks[] = {
        {Look::icon, true, false},
        {Look::percent, false, true},
        {Look::both, true, true},
    };
    for (const PlacementCase& from : placements) {
        for (const PlacementCase& to : placements) {
            // rawWord gives each choice's stored word, which names the pair in the trace.
            SCOPED_TRACE((AppearanceSettings::rawWord(from.placement) + " to " + AppearanceSettings::rawWord(to.placement)).toStdString());
            Settings settings(Language::english);
            AppearanceSettings::setPlacement(settings, from.placement);
            EXPECT_EQ(AppearanceSettings::placement(settings), from.placement);
            AppearanceSettings::setPlacement(settings, to.placement);
            EXPECT_EQ(settings.showInDock(), to.dock);
            EXPECT_EQ(settings.showInMenuBar(), to.menuBar);
            EXPECT_EQ(AppearanceSettings::placement(settings), to.placement);
        }
    }
    for (const LookCase& from : looks) {
        for (const LookCase& to : looks) {
            SCOPED_TRACE((AppearanceSettings::rawWord(from.look) + " to " + AppearanceSettings::rawWord(to.look)).toStdString());
            Settings settings(Language::english);
            AppearanceSettings::setMenuBarLook(settings, from.look);
            EXPECT_EQ(AppearanceSettings::menuBarLook(settings), from.look);
            AppearanceSettings::setMenuBarLook(settings, to.look);
            EXPECT_EQ(settings.menuBarBattery(), to.battery);
            EXPECT_EQ(settings.menuBarPercent(), to.percent);
            EXPECT_EQ(AppearanceSettings::menuBarLook(settings), to.look);
        }
    }
}

// A fresh record shows the system look, both places and the icon; in Arabic
// the placement choices are translated around the unchanged "Dock".
TEST(AppearanceSettings, FreshChoicesAndTheirTexts)
{
    // Every language is checked; the Dock choice keeps the literal word Dock in all of them, while
    // the other texts come from the language's table.
    for (const Language language : allLanguages) {
        SCOPED_TRACE(rawWord(language).toStdString());
        SettingsFixture fixture(language);
        AppearanceSettings& page = *fixture.view->appearance();
        EXPECT_EQ(page.look(), "system");
        EXPECT_EQ(page.placementWord(), "both");
        EXPECT_EQ(page.menuBarLookWord(), "icon");
        EXPECT_EQ(wordsOf(page.placementChoices(), "value"), (QStringList {"menuBar", "dock", "both"}));
        const Strings text(language);
        EXPECT_EQ(wordsOf(page.placementChoices(), "text"),
                  (QStringList {text("s.placement.menubar"), "Dock", text("s.both")}));
        EXPECT_EQ(wordsOf(page.menuBarLookChoices(), "text"),
                  (QStringList {text("s.menubar.icon"), text("s.menubar.percent"), text("s.both")}));
        EXPECT_EQ(wordsOf(page.lookChoices(), "value"), (QStringList {"system", "light", "dark"}));
    }
    const Strings arabic(Language::arabic);
    // Confirms the Arabic table really translates the tray placement, so the unchanged Dock above
    // is a deliberate exception.
    EXPECT_NE(arabic("s.placement.menubar"), Strings(Language::english)("s.placement.menubar"));
}

// While the application is in the taskbar alone the tray look cannot change,
// and it shows the stored look all the while.
TEST(AppearanceSettings, TheTrayLookWaitsWhileTheTrayItemIsHidden)
{
    SettingsFixture fixture;
    AppearanceSettings& page = *fixture.view->appearance();
    // Two saves: percent, then dock. With the tray item hidden the look control is disabled, so a
    // further look change saves nothing and the page keeps showing percent; once both places are
    // back the change goes through, for four saves in all.
    page.setMenuBarLook("percent");
    page.setPlacement("dock");
    EXPECT_FALSE(page.menuBarLookEnabled());
    EXPECT_EQ(fixture.saves(), 2);

    page.setMenuBarLook("both");
    EXPECT_EQ(fixture.saves(), 2);
    EXPECT_EQ(page.menuBarLookWord(), "percent");

    page.setPlacement("both");
    EXPECT_TRUE(page.menuBarLookEnabled());
    page.setMenuBarLook("both");
    EXPECT_EQ(page.menuBarLookWord(), "both");
    EXPECT_EQ(fixture.saves(), 4);
}

// The swatches run in the styles' order whatever the language, the stored
// style selected; a change made elsewhere moves the selection.
TEST(IconStyleSection, SwatchesInOrderWithTheStoredOneSelected)
{
    for (const Language language : allLanguages) {
        SCOPED_TRACE(rawWord(language).toStdString());
        SettingsFixture fixture(language);
        IconStyleSection& section = *fixture.view->appearance()->iconStyles();
        // The six swatches keep this order in every language; only the captions are translated.
        EXPECT_EQ(wordsOf(section.swatches(), "style"),
                  (QStringList {"classic", "aurora", "graphite", "sunset", "violet", "pearl"}));
        const Strings text(language);
        EXPECT_EQ(wordsOf(section.swatches(), "caption").first(), text("icon.classic"));
        // The style is changed through the model, not the section, to check that the section reads
        // the stored style each time.
        fixture.appModel->update([](Settings& s) { s.appIconStyle = AppIconStyle::violet; });
        QStringList selected;
        for (const QVariant& swatch : section.swatches()) {
            if (swatch.toMap().value("selected").toBool())
                selected << swatch.toMap().value("style").toString();
        }
        EXPECT_EQ(selected, QStringList {"violet"});
    }
}

// The pickers clamp what they store into the record's ranges, and neither
// changes while its alert is off; turned on again it shows the same value.
TEST(NotificationSettings, LimitsAreClampedAndWaitWhileTheirAlertIsOff)
{
    struct Case {
        int threshold;
        int storedThreshold;
        int watts;
        int storedWatts;
    };
    // Each row is a requested threshold and watts with what gets stored: thresholds clamp to 5..50
    // and watts to 5..60, so 3 stores 5, 75 stores 50, 0 and −1 store 5, and 100 stores 60.
    const Case cases[] = {
        {3, 5, 0, 5}, {5, 5, 5, 5}, {30, 30, 30, 30}, {50, 50, 60, 60}, {75, 50, 100, 60}, {-20, 5, -1, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.threshold);
        SettingsFixture fixture;
        NotificationSettings& page = *fixture.view->notifications();
        page.setLowBatteryThreshold(c.threshold);
        page.setHighDrawWatts(c.watts);
        EXPECT_EQ(fixture.appModel->settings().lowBatteryThreshold(), c.storedThreshold);
        EXPECT_EQ(fixture.appModel->settings().highDrawWatts(), c.storedWatts);
        EXPECT_EQ(fixture.savedFile().at("lowBatteryThreshold"), c.storedThreshold);
        EXPECT_EQ(fixture.savedFile().at("highDrawWatts"), c.storedWatts);
    }

    SettingsFixture fixture;
    NotificationSettings& page = *fixture.view->notifications();
    // With both alerts off the pickers are disabled and their setters save nothing, so only the
    // two switch changes count. Turning the low-battery alert back on shows the unchanged default
    // of 20.
    page.setSwitch("lowBatteryAlert", false);
    page.setSwitch("highDrawAlert", false);
    EXPECT_FALSE(page.thresholdEnabled());
    EXPECT_FALSE(page.wattsEnabled());
    page.setLowBatteryThreshold(30);
    page.setHighDrawWatts(30);
    EXPECT_EQ(fixture.saves(), 2);
    page.setSwitch("lowBatteryAlert", true);
    EXPECT_TRUE(page.thresholdEnabled());
    EXPECT_EQ(page.lowBatteryThreshold(), 20);
    // The night report every morning stays open with the night report off.
    page.setSwitch("nightAlert", false);
    // The daily night report is independent of the night alert and can still be turned on while it
    // is off.
    page.setSwitch("nightAlertDaily", true);
    EXPECT_TRUE(fixture.appModel->settings().nightAlertDaily);
}

// Percent choices read the same in both languages, watts take the language's
// unit; a stored limit that no choice has is still shown as stored.
TEST(NotificationSettings, ChoiceTextsInEachLanguage)
{
    struct Case {
        Language language;
        QStringList thresholds;
        QStringList watts;
        const char* shownWatts;
    };
    const Case cases[] = {
        {Language::english, {"10%", "15%", "20%", "25%", "30%"}, {"10 W", "15 W", "20 W", "25 W", "30 W"}, "45 W"},
        {Language::arabic, {"10%", "15%", "20%", "25%", "30%"},
         {"10 واط", "15 واط", "20 واط", "25 واط", "30 واط"}, "45 واط"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(rawWord(c.language).toStdString());
        SettingsFixture fixture(c.language);
        // 35 and 45 are outside the five choices but inside the clamped ranges, so they are stored
        // and shown as they are.
        fixture.appModel->update([](Settings& s) {
            s.setLowBatteryThreshold(35);
            s.setHighDrawWatts(45);
        });
        NotificationSettings& page = *fixture.view->notifications();
        EXPECT_EQ(wordsOf(page.thresholdChoices(), "text"), c.thresholds);
        EXPECT_EQ(wordsOf(page.wattChoices(), "text"), c.watts);
        EXPECT_EQ(page.lowBatteryThreshold(), 35);
        EXPECT_EQ(page.lowBatteryThresholdText(), "35%");
        EXPECT_EQ(page.highDrawWattsText(), QString::fromUtf8(c.shownWatts));
    }
}

// The banner stands only while the desktop refuses; before any answer, and
// for every other answer, there is none. Its button opens the desktop's
// notification settings.
TEST(NotificationSettings, TheBannerShowsOnlyForARefusal)
{
    struct Case {
        const char* name;
        AuthorizationStatus status;
        bool banner;
    };
    // Only denied shows the banner; not determined, authorized, provisional and ephemeral show
    // none.
    const Case cases[] = {
        {"not determined", AuthorizationStatus::notDetermined, false},
        {"denied", AuthorizationStatus::denied, true},
        {"authorized", AuthorizationStatus::authorized, false},
        {"provisional", AuthorizationStatus::provisional, false},
        {"ephemeral", AuthorizationStatus::ephemeral, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SettingsFixture fixture;
        fixture.permission->status = c.status;
        NotificationSettings& page = *fixture.view->notifications();
        // The permission is read only when the page appears, once per appearance.
        EXPECT_FALSE(page.showsBanner()) << "before the permission is read";
        EXPECT_EQ(fixture.permission->reads, 0);
        page.appeared();
        EXPECT_EQ(fixture.permission->reads, 1);
        EXPECT_EQ(page.showsBanner(), c.banner);
    }

    SettingsFixture fixture;
    fixture.permission->status = AuthorizationStatus::denied;
    NotificationSettings& page = *fixture.view->notifications();
    page.appeared();
    page.openNotificationSettings();
    EXPECT_EQ(fixture.desktop->calls, QStringList {"pane notifications"});
    // Allowed in the desktop's settings; back in the application the banner goes.
    fixture.permission->status = AuthorizationStatus::authorized;
    // Becoming active again makes the page re-read the permission; the test waits until the banner
    // is gone rather than checking at once.
    emit qGuiApp->applicationStateChanged(Qt::ApplicationActive);
    EXPECT_TRUE(test::waitUntil([&page] { return !page.showsBanner(); }));
}

// The service manager's word on the agent becomes its text; it is read when
// the page shows, and not again for a reading on demand.
TEST(RecordingSettings, TheAgentsStatusInWords)
{
    struct Case {
        ServiceStatus status;
        const char* english;
    };
    // Each status maps through statusKey to a table key, and the page's text is that key in the
    // fixture's language.
    const Case cases[] = {
        {ServiceStatus::enabled, "Running"},
        {ServiceStatus::requiresApproval, "Waiting for approval in System Settings › General › Login Items"},
        {ServiceStatus::notFound, "Not found in the app"},
        {ServiceStatus::notRegistered, "Not running"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.english);
        for (const Language language : allLanguages) {
            SettingsFixture fixture(language);
            fixture.agent = c.status;
            RecordingSettings& page = *fixture.view->recording();
            page.appeared();
            EXPECT_EQ(page.agentStatusText(), Strings(language)(RecordingSettings::statusKey(c.status)));
            if (language == Language::english) {
                EXPECT_EQ(page.agentStatusText(), QString::fromUtf8(c.english));
            }
        }
    }

    SettingsFixture fixture;
    QStringList opened;
    fixture.appModel->openFeedback = [&opened] { opened << "feedback"; };
    RecordingSettings& page = *fixture.view->recording();
    fixture.agent = ServiceStatus::requiresApproval;
    page.appeared();
    // Refresh posts a refresh notification each time but does not re-read the agent, so the text
    // keeps the status from the last appearance.
    const int reads = fixture.agentReads;
    fixture.agent = ServiceStatus::enabled;
    page.refresh();
    page.refresh();
    EXPECT_EQ(fixture.refreshes(), 2);
    EXPECT_EQ(fixture.agentReads, reads);
    EXPECT_EQ(page.agentStatusText(), "Waiting for approval in System Settings › General › Login Items");
    // Approved, and the tab shown again.
    page.appeared();
    EXPECT_EQ(page.agentStatusText(), "Running");
    page.reportProblem();
    EXPECT_EQ(opened, QStringList {"feedback"});
    // Exporting diagnostics is unavailable here, and none of these actions saves settings.
    EXPECT_FALSE(page.canExportDiagnostics());
    EXPECT_EQ(fixture.saves(), 0);
}

// The battery section needs a snapshot whose reading says the limit could be
// read; it shows the limit or says there is none.
TEST(GeneralSettings, TheBatterySectionOnlyWithAReadableLimit)
{
    struct Case {
        const char* name;
        // The outer optional says whether a snapshot is published at all; the inner one is the
        // reading's chargeLimitAvailable. The section shows only when that is present and true,
        // yet the limit text is formatted from the limit either way, and no limit reads Not set.
        std::optional<std::optional<bool>> available; // none: no snapshot at all
        std::optional<std::int64_t> limit;
        bool shown;
        const char* text;
    };
    const Case cases[] = {
        {"no snapshot", std::nullopt, std::nullopt, false, "Not set"},
        {"not said", std::optional<bool>(), 80, false, "80%"},
        {"not readable", std::optional<bool>(false), 80, false, "80%"},
        {"limit 80", std::optional<bool>(true), 80, true, "80%"},
        {"no limit", std::optional<bool>(true), std::nullopt, true, "Not set"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SettingsFixture fixture;
        if (c.available) {
            WidgetSnapshot snapshot = snapshotAt(1'750'000'000, 64);
            snapshot.current.chargeLimitAvailable = *c.available;
            snapshot.current.chargeLimit = c.limit;
            fixture.publish(*fixture.appModel, snapshot);
        }
        GeneralSettings& page = *fixture.view->general();
        EXPECT_EQ(page.showsBattery(), c.shown);
        EXPECT_EQ(page.chargeLimit(), QString::fromUtf8(c.text));
    }
    SettingsFixture arabic(Language::arabic);
    // With no snapshot the Arabic page shows the table's text for no limit.
    EXPECT_EQ(arabic.view->general()->chargeLimit(), Strings(Language::arabic)("s.limit.off"));
    arabic.view->general()->openBatterySettings();
    EXPECT_EQ(arabic.desktop->calls, QStringList {"pane power"});
}

// The updater's switch and last check are read when the page shows, and only
// a change made on the page goes back to it; without an updater nothing of
// it can be used.
TEST(GeneralSettings, TheUpdaterIsReadWhenThePageShows)
{
    SettingsFixture fixture;
    fixture.updater.automatic = true;
    GeneralSettings& page = *fixture.view->general();
    // Before the page appears it has not read the updater, so the switch reads off although the
    // updater downloads automatically.
    EXPECT_FALSE(page.installsUpdates());
    EXPECT_EQ(page.updatesFooter(), "Quillmere looks for an update every day, even with the app closed.");
    page.appeared();
    EXPECT_TRUE(page.installsUpdates());
    EXPECT_TRUE(fixture.updater.writes.isEmpty());
    page.setInstallsUpdates(false);
    // The same value twice writes once: only a real change goes back to the updater.
    page.setInstallsUpdates(false);
    EXPECT_EQ(fixture.updater.writes, QList<bool> {false});

    // The time of a check shows the next time the page does.
    fixture.updater.lastCheck = QDateTime(QDate(2026, 3, 14), QTime(9, 5), QTimeZone::utc());
    // A check does not re-read the last-check time; the footer gains it only at the next
    // appearance.
    page.checkForUpdates();
    EXPECT_EQ(fixture.updater.checks, 1);
    EXPECT_EQ(page.updatesFooter(), "Quillmere looks for an update every day, even with the app closed.");
    page.appeared();
    EXPECT_TRUE(page.updatesFooter().startsWith("Quillmere looks for an update every day, even with the app closed. Last check: "));
    EXPECT_TRUE(page.updatesFooter().contains("2026")) << page.updatesFooter().toStdString();
    EXPECT_TRUE(page.updatesFooter().contains("9:05") || page.updatesFooter().contains("09:05"))
        << page.updatesFooter().toStdString();
    // A language change re-renders the footer in Arabic with the same check time kept.
    fixture.appModel->update([](Settings& s) { s.language = Language::arabic; });
    EXPECT_TRUE(page.updatesFooter().startsWith(Strings(Language::arabic)("s.updates.never").chopped(0)))
        << page.updatesFooter().toStdString();
    EXPECT_TRUE(page.updatesFooter().contains("2026"));

    // When the updater cannot check, the page says so and a check call does nothing, leaving the
    // count at one.
    fixture.updater.canCheck = false;
    EXPECT_FALSE(page.canCheckForUpdates());
    page.checkForUpdates();
    EXPECT_EQ(fixture.updater.checks, 1);

    SettingsFixture bare;
    auto surroundings = bare.surroundings();
    // A view made without an updater ignores every updater control and keeps the plain footer.
    surroundings.updater = nullptr;
    SettingsView view(*bare.appModel, surroundings);
    GeneralSettings& alone = *view.general();
    alone.appeared();
    EXPECT_FALSE(alone.hasUpdater());
    EXPECT_FALSE(alone.canCheckForUpdates());
    alone.setInstallsUpdates(true);
    EXPECT_FALSE(alone.installsUpdates());
    alone.checkForUpdates();
    EXPECT_EQ(alone.updatesFooter(), "Quillmere looks for an update every day, even with the app closed.");
}

TEST(GeneralSettings, TheVersionFromTheInfoDictionary)
{
    struct Case {
        const char* name;
        QVariantMap info;
        const char* version;
    };
    // The version is the short version followed by the build in brackets; a missing entry, or a
    // build given as a number rather than a string, shows a question mark.
    const Case cases[] = {
        {"both", {{"CFBundleShortVersionString", "1.4"}, {"CFBundleVersion", "212"}}, "1.4 (212)"},
        {"no build", {{"CFBundleShortVersionString", "1.4"}}, "1.4 (?)"},
        {"a number for a build", {{"CFBundleShortVersionString", "1.4"}, {"CFBundleVersion", 212}}, "1.4 (?)"},
        {"no dictionary", {}, "? (?)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(GeneralSettings::version(c.info), QString::fromUtf8(c.version));
    }
}

// The login toggle is the autostart entry's; the approval line stands only
// while the login item waits for approval.
TEST(GeneralSettings, TheLoginItemIsTheSystems)
{
    SettingsFixture fixture;
    GeneralSettings& page = *fixture.view->general();
    EXPECT_FALSE(page.opensAtLogin());
    int redraws = 0;
    QObject::connect(&page, &SettingsPage::changed, [&redraws] { ++redraws; });
    page.setOpensAtLogin(true);
    // The toggle writes or removes the autostart entry and reads its state back from it; the
    // settings record is untouched, so no save is posted.
    EXPECT_TRUE(QFileInfo::exists(fixture.autostartEntry()));
    EXPECT_TRUE(page.opensAtLogin());
    EXPECT_GE(redraws, 1);
    page.setOpensAtLogin(false);
    EXPECT_FALSE(QFileInfo::exists(fixture.autostartEntry()));
    EXPECT_FALSE(page.opensAtLogin());
    EXPECT_EQ(fixture.saves(), 0) << "the login item is no setting";

    struct Case {
        ServiceStatus status;
        bool footer;
    };
    // The approval footer appears only for requiresApproval, and it follows the login item's
    // status on each call with no appearance needed.
    for (const Case& c : {Case {ServiceStatus::requiresApproval, true}, Case {ServiceStatus::enabled, false},
                          Case {ServiceStatus::notRegistered, false}, Case {ServiceStatus::notFound, false}}) {
        SCOPED_TRACE(statusText(c.status).toStdString());
        fixture.loginItem = c.status;
        EXPECT_EQ(page.loginFooter(), c.footer ? Strings()("s.login.approval") : QString());
    }
}

// The tabs in their order with their texts and symbols; the selection lives in
// the model, so a window made again opens on it, and a tab that comes into
// view reads what the system owns.
TEST(SettingsView, TabsLiveInTheModel)
{
    for (const Language language : allLanguages) {
        SCOPED_TRACE(rawWord(language).toStdString());
        SettingsFixture fixture(language);
        const QVariantList tabs = fixture.view->tabs();
        EXPECT_EQ(wordsOf(tabs, "tab"), (QStringList {"general", "appearance", "notifications", "recording"}));
        EXPECT_EQ(wordsOf(tabs, "symbol"), (QStringList {"gearshape", "paintbrush", "bell.badge", "waveform.path.ecg"}));
        const Strings text(language);
        EXPECT_EQ(wordsOf(tabs, "label"),
                  (QStringList {text("s.tab.general"), text("s.tab.appearance"), text("s.alerts"), text("s.tab.recording")}));
        EXPECT_EQ(fixture.view->rightToLeft(), language == Language::arabic);
    }
    EXPECT_EQ(wordsOf(SettingsFixture().view->tabs(), "label"),
              (QStringList {"General", "Appearance", "Notifications", "Recording"}));

    SettingsFixture fixture;
    EXPECT_EQ(fixture.view->currentTab(), "general");
    // Selecting a tab stores it in the model, and the recording page reads the agent's status as
    // it comes into view; an unknown tab word leaves the selection alone.
    fixture.view->selectTab("recording");
    EXPECT_EQ(fixture.appModel->settingsTab(), SettingsTab::recording);
    EXPECT_EQ(fixture.agentReads, 1) << "the tab read the agent's status as it came into view";
    fixture.view->selectTab("sound");
    EXPECT_EQ(fixture.appModel->settingsTab(), SettingsTab::recording);
    // A second view over the same model opens on the stored tab, and its title is that tab's
    // label.
    SettingsView reopened(*fixture.appModel, fixture.surroundings());
    EXPECT_EQ(reopened.currentTab(), "recording");
    EXPECT_EQ(reopened.title(), "Recording");
    fixture.view->selectTab("notifications");
    // Both views share the model, so selecting notifications brings the page into view in each,
    // one permission read apiece.
    EXPECT_EQ(fixture.permission->reads, 2) << "both windows' pages came into view";
    EXPECT_EQ(fixture.saves(), 0) << "the tab is not stored";
}

// Every text a page shows exists in both languages.
TEST(SettingsView, EveryPageTextIsInTheTable)
{
    SettingsFixture fixture;
    SettingsView& view = *fixture.view;
    const std::vector<SettingsPage*> pages = {view.general(), view.appearance(), view.appearance()->iconStyles(),
                                              view.notifications(), view.recording()};
    // Each key of a page's texts must have an English text differing from the key and an Arabic
    // one; a text equal to its key means the table has no entry.
    for (SettingsPage* page : pages) {
        const QVariantMap texts = page->texts();
        EXPECT_FALSE(texts.isEmpty());
        for (auto it = texts.begin(); it != texts.end(); ++it) {
            SCOPED_TRACE(it.key().toStdString());
            EXPECT_NE(it.value().toString(), it.key()) << "no English text";
            EXPECT_NE(Strings(Language::arabic)(it.key()), it.key()) << "no Arabic text";
        }
    }
}

// The running desktop's program is started with the pane's word; where the
// desktop has none, the log says so and nothing starts.
TEST(SettingsPanel, TheDesktopStartsItsSettingsProgram)
{
    QTemporaryDir bin;
    const QString said = bin.filePath("said");
    // A script under the settings program's name writes its arguments to the file said, so the
    // test can read what it was started with; PATH is narrowed to this folder so only the script
    // can be found.
    test::writeFile(bin.filePath("gnome-control-center"),
                    QStringLiteral("#!/bin/sh\nprintf '%s' \"$*\" > '%1'\n").arg(said).toUtf8());
    ASSERT_TRUE(QFile::setPermissions(bin.filePath("gnome-control-center"),
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    const QByteArray path = qgetenv("PATH");
    const QByteArray desktopName = qgetenv("XDG_CURRENT_DESKTOP");
    qputenv("PATH", bin.path().toUtf8());
    QtDesktop desktop {Bundle(bin.path())};

    // XDG_CURRENT_DESKTOP lists desktops separated by colons, and GNOME among them selects the
    // settings program, started with the pane's word power.
    qputenv("XDG_CURRENT_DESKTOP", "ubuntu:GNOME");
    desktop.openSystemPane(SettingsPanel::power);
    EXPECT_TRUE(test::waitUntil([&said] { return QFileInfo(said).size() > 0; }));
    EXPECT_EQ(test::readFile(said), "power");

    qputenv("XDG_CURRENT_DESKTOP", "KDE");
    test::LogCapture log;
    desktop.openSystemPane(SettingsPanel::notifications);
    // PATH and the desktop name are restored before any expectation, so a failure does not leave
    // them changed for later tests.
    qputenv("PATH", path);
    qputenv("XDG_CURRENT_DESKTOP", desktopName);
    // On KDE no panel is known, so one log line names the panel and the desktop, and nothing
    // starts.
    EXPECT_EQ(log.messages().filter("No settings panel for notifications on this desktop (KDE)").size(), 1)
        << log.messages().join('\n').toStdString();
}

// The desktop's notification service decides the permission: one that
// answers allows, none leaves it undecided, never refused.
TEST(NotificationPermission, ARunningServiceAllows)
{
    PrivateBus bus;
    ASSERT_TRUE(bus.isRunning());
    // With a notification server on the private bus the status is authorized; without one it stays
    // not determined, never denied. The answer arrives asynchronously over the bus, so the wait
    // allows up to 15 s.
    for (const bool running : {true, false}) {
        SCOPED_TRACE(running);
        std::optional<FakeNotificationServer> server;
        if (running)
            server.emplace(bus, QStringList {"body"});
        DBusUserNotificationCenter center(bus.connect());
        std::optional<AuthorizationStatus> status;
        center.getAuthorizationStatus([&status](AuthorizationStatus answer) { status = answer; });
        ASSERT_TRUE(test::waitUntil([&status] { return status.has_value(); }, std::chrono::seconds(15)));
        EXPECT_EQ(*status, running ? AuthorizationStatus::authorized : AuthorizationStatus::notDetermined);
    }
}

} // namespace QUILLMERE_UNIT_ID
} // namespace
