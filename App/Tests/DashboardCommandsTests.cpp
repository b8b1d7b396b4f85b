/*
 * Checks the menu commands built over an app model: each item, when triggered, reaches the right
 * action or notice. Shortcuts and labels follow the settings' language, the update item tracks
 * what an updater reports, and the commands store the model's three open actions. CommandsFixture
 * routes every outgoing effect, both notice signals and all five action callbacks, into one string
 * list, so each test compares the exact sequence of effects against an expected list. The commands
 * add their menus to the fixture's menu bar in the constructor, so items can be looked up as soon
 * as the fixture exists.
 */
#include "ModelFixture.h"

#include "DashboardCommands.h"
#include "DashboardNotices.h"
#include "UpdaterControls.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

#include <gtest/gtest.h>

using namespace quillmere;
using namespace quillmere::test;

namespace {
namespace QUILLMERE_UNIT_ID {

namespace {

// Updater whose ability to check is set by the test through canCheck, and which counts
// checkForUpdates calls in checks. The download and last-check members report nothing and ignore
// writes.
class FakeUpdater final : public UpdaterControls {
public:
    bool canCheckForUpdates() const override { return canCheck; }
    void checkForUpdates() override { ++checks; }
    bool automaticallyDownloadsUpdates() const override { return false; }
    void setAutomaticallyDownloadsUpdates(bool) override {}
    std::optional<QDateTime> lastUpdateCheckDate() const override { return std::nullopt; }
    bool canCheck = true;
    int checks = 0;
};

// Everything the commands do outside themselves, in the order it happened.
struct CommandsFixture {
    // The updater defaults to none, which leaves the update item disabled. The model is taken from
    // the fixture before the commands are made because the commands are given *model.
    explicit CommandsFixture(UpdaterControls* updater = nullptr)
    {
        model = fixture.model();
        // Notices are recorded as "show <raw word>" and "run <script>", the same prefixes the
        // expected lists use.
        QObject::connect(&notices, &DashboardNotices::showDashboardSection,
                         [this](DashboardSection s) { calls << QStringLiteral("show ") + DashboardSections::rawWord(s); });
        QObject::connect(&notices, &DashboardNotices::runDashboardScript,
                         [this](const QString& script) { calls << QStringLiteral("run ") + script; });
        // The five callbacks are, in order: open dashboard, open settings, open feedback, refresh,
        // and open a URL. Each appends its own marker, so a test sees which one ran and when.
        commands = std::make_unique<DashboardCommands>(
            *model, updater, notices,
            DashboardCommands::Actions {
                [this] { calls << QStringLiteral("open dashboard"); },
                [this] { calls << QStringLiteral("open settings"); },
                [this] { calls << QStringLiteral("open feedback"); },
                [this] { calls << QStringLiteral("refresh"); },
                [this](const QUrl& url) { calls << QStringLiteral("url ") + url.toString(); },
            });
        commands->addMenus(bar);
    }

    // Members are destroyed in reverse order, so commands goes before the bar, notices and model
    // it was built over.
    ModelFixture fixture;
    std::unique_ptr<AppModel> model;
    DashboardNotices notices;
    QMenuBar bar;
    std::unique_ptr<DashboardCommands> commands;
    QStringList calls;
};

} // namespace

// Items that act inside the page (export, print and every section) first open the dashboard and
// then send their script or section notice, in that order. Open, refresh and the two feedback
// items call only their own action.
TEST(DashboardCommands, ItemsOpenTheDashboardBeforeTheyReachIt)
{
    CommandsFixture f;
    struct Case {
        const char* key;
        QStringList calls;
    };
    const Case cases[] = {
        {"open", {"open dashboard"}},
        {"refresh", {"refresh"}},
        {"export", {"open dashboard", "run window.appExportDay && window.appExportDay()"}},
        {"print", {"open dashboard", "run window.appPrint && window.appPrint('day')"}},
        {"feedback.menu", {"open feedback"}},
        {"feedback.support", {"url https://quillmere.app/support/"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        // Cleared for each case, so the comparison sees only this trigger's effects.
        f.calls.clear();
        QAction* item = f.commands->action(QString::fromUtf8(c.key));
        ASSERT_NE(item, nullptr);
        EXPECT_TRUE(item->isEnabled());
        item->trigger();
        EXPECT_EQ(f.calls, c.calls);
    }
    // Section items are looked up by enum rather than by key. Each must open the dashboard and
    // then emit a show notice carrying the section's raw word.
    for (const DashboardSection section : DashboardSections::allCases) {
        SCOPED_TRACE(DashboardSections::rawWord(section).toStdString());
        f.calls.clear();
        f.commands->action(section)->trigger();
        EXPECT_EQ(f.calls, (QStringList {QStringLiteral("open dashboard"),
                                         QStringLiteral("show ") + DashboardSections::rawWord(section)}));
    }
}

// Fixed items have their own shortcut or none, and section items take numbered shortcuts and
// titles from DashboardSections. Changing the language relabels items and menus without touching
// shortcuts.
TEST(DashboardCommands, ShortcutsAndLabelsFollowTheLanguage)
{
    CommandsFixture f;
    struct Case {
        const char* key;
        QKeySequence shortcut;
        const char* english;
        const char* arabic;
    };
    const Case cases[] = {
        {"updates", {}, "Check for Updates…", "البحث عن تحديثات…"},
        {"open", QKeySequence(QStringLiteral("Ctrl+0")), "Open dashboard", "فتح لوحة المعلومات"},
        {"refresh", QKeySequence(QStringLiteral("Ctrl+R")), "Refresh now", "تحديث الآن"},
        {"export", QKeySequence(QStringLiteral("Ctrl+E")), "Export Day as CSV…", "تصدير اليوم بصيغة CSV…"},
        {"print", QKeySequence(QStringLiteral("Ctrl+P")), "Print Day Report…", "طباعة تقرير اليوم…"},
        {"feedback.menu", {}, "Report a Problem…", "الإبلاغ عن مشكلة…"},
        {"feedback.support", {}, "Support and Questions", "الدعم والأسئلة"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(f.commands->action(QString::fromUtf8(c.key))->shortcut(), c.shortcut);
        EXPECT_EQ(f.commands->action(QString::fromUtf8(c.key))->text(), QString::fromUtf8(c.english));
    }
    // Section shortcuts are numbered from Ctrl+1 in allCases order: the first section gets Ctrl+1,
    // the second Ctrl+2, and so on. Ctrl+0 belongs to the open item.
    int digit = 1;
    for (const DashboardSection section : DashboardSections::allCases) {
        EXPECT_EQ(f.commands->action(section)->shortcut(), QKeySequence(QStringLiteral("Ctrl+%1").arg(digit++)));
        EXPECT_EQ(f.commands->action(section)->text(), DashboardSections::title(section, Strings(Language::english)));
    }
    // One literal title checks that title() itself produces the expected English word, not just
    // that the two sides agree.
    EXPECT_EQ(f.commands->action(DashboardSection::sleep)->text(), QStringLiteral("Sleep"));

    // A language change re-labels every item and menu at once.
    f.model->update([](Settings& s) { s.language = Language::arabic; });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(f.commands->action(QString::fromUtf8(c.key))->text(), QString::fromUtf8(c.arabic));
    }
    EXPECT_EQ(f.commands->action(DashboardSection::now)->text(), QStringLiteral("الآن"));
    // Menu titles are compared in menu order: the first menu keeps the app's name, while the other
    // three are translated.
    QStringList titles;
    for (const QMenu* menu : f.commands->menus())
        titles << menu->title();
    EXPECT_EQ(titles, (QStringList {QStringLiteral("Quillmere"), QStringLiteral("ملف"), QStringLiteral("عرض"),
                                    QStringLiteral("مساعدة")}));
}

// The update item's enabled state comes from the updater each time it is read. It is false with no
// updater, and it follows canCheck after setUpdater, a model change, or a menu about to show.
TEST(DashboardCommands, UpdateCheckIsEnabledOnlyWhileTheUpdaterCanCheck)
{
    {
        SCOPED_TRACE("no updater, then one handed over later");
        CommandsFixture f;
        EXPECT_FALSE(f.commands->action(QStringLiteral("updates"))->isEnabled());
        FakeUpdater later;
        f.commands->setUpdater(&later);
        EXPECT_TRUE(f.commands->action(QStringLiteral("updates"))->isEnabled());
        f.commands->setUpdater(nullptr);
        EXPECT_FALSE(f.commands->action(QStringLiteral("updates"))->isEnabled());
    }
    FakeUpdater updater;
    updater.canCheck = false;
    CommandsFixture f(&updater);
    QAction* updates = f.commands->action(QStringLiteral("updates"));
    EXPECT_FALSE(updates->isEnabled());

    // Read again on the model's next change, and when the menu opens.
    updater.canCheck = true;
    // Any model change will do here; the update's build and empty notes play no other part.
    f.model->setAvailableUpdate(AvailableUpdate {QStringLiteral("42"), {}});
    EXPECT_TRUE(updates->isEnabled());
    updater.canCheck = false;
    // Emitting aboutToShow on the first menu is what makes the commands read canCheck again.
    emit f.commands->menus().front()->aboutToShow();
    EXPECT_FALSE(updates->isEnabled());
    updater.canCheck = true;
    emit f.commands->menus().front()->aboutToShow();
    ASSERT_TRUE(updates->isEnabled());
    // Triggering reaches only the updater: no action callback or notice runs, so calls stays
    // empty.
    updates->trigger();
    EXPECT_EQ(updater.checks, 1);
    EXPECT_TRUE(f.calls.isEmpty());
}

// Built without CommandsFixture so the model's open actions can be called before any commands
// exist.
TEST(DashboardCommands, StoreTheThreeOpenActionsInTheModel)
{
    ModelFixture fixture;
    auto model = fixture.model();
    QStringList calls;
    // Before the commands exist the model's actions do nothing.
    model->openDashboard();
    model->openSettings();
    model->openFeedback();
    DashboardNotices notices;
    // Refresh and URL callbacks do nothing because only the three open actions are checked.
    DashboardCommands commands(*model, nullptr, notices,
                               {[&] { calls << QStringLiteral("dashboard"); }, [&] { calls << QStringLiteral("settings"); },
                                [&] { calls << QStringLiteral("feedback"); }, [] {}, [](const QUrl&) {}});
    model->openDashboard();
    model->openSettings();
    model->openFeedback();
    EXPECT_EQ(calls, (QStringList {QStringLiteral("dashboard"), QStringLiteral("settings"), QStringLiteral("feedback")}));

    // Whatever replaced them since, the next evaluation stores them again.
    model->openDashboard = [] {};
    // Toggling a setting is simply a model change that makes the commands evaluate again.
    model->update([](Settings& s) { s.nightAlertDaily = !s.nightAlertDaily; });
    calls.clear();
    model->openDashboard();
    EXPECT_EQ(calls, QStringList {QStringLiteral("dashboard")});
}

} // namespace QUILLMERE_UNIT_ID
} // namespace
