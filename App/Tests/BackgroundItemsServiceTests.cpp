/*
 * Tests the background-items service and its worker against a fake source. Each test builds a
 * service over a temporary database, a fixed clock, UTC and the home "/home/me", then checks the
 * JSON it answers. The answers cover grouping, per-item flags, when the full listing is read or
 * kept, which items can be switched and how errors surface. The static naming and bundle helpers
 * are tested, and so is the worker's reply, which must arrive on the caller's thread.
 */
#include "BackgroundItemsService.h"
#include "BackgroundItemsWorker.h"

#include "QuillmereHardware/HardwareError.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

using namespace quillmere;
namespace {
namespace QUILLMERE_UNIT_ID {

using Json = nlohmann::json;

namespace {

// Builds an enabled, allowed launch agent whose plist path comes from the label, so "org.x" gives
// ".../LaunchAgents/org.x.plist". Its name is the id plus " name", which is why a group without an
// app shows names like "c name".
BackgroundItem agent(const QString& id, const QString& label, std::optional<QString> app = std::nullopt,
                     std::optional<QString> executable = std::nullopt)
{
    BackgroundItem item;
    item.id = id;
    item.name = id + " name";
    item.kind = BackgroundItem::Kind::agent;
    item.label = label;
    item.plist = "/Users/me/Library/LaunchAgents/" + label + ".plist";
    item.app = std::move(app);
    item.executable = std::move(executable);
    item.enabled = true;
    item.allowed = true;
    return item;
}

// The quick list is always answered. The full list stays nullopt until a test sets it, and nullopt
// is what a failing full read looks like to the service. The counters and log are mutable because
// the overrides are const.
class FakeSource : public BackgroundItemSource {
public:
    std::vector<BackgroundItem> quick;
    std::optional<std::vector<BackgroundItem>> full;
    mutable int fullReads = 0;
    mutable int quickReads = 0;
    // Each set call is recorded in order as (id, on), so tests can check exactly what the service
    // asked to switch.
    mutable std::vector<std::pair<QString, bool>> switched;

    std::vector<BackgroundItem> readQuick() const override
    {
        ++quickReads;
        return quick;
    }
    std::optional<std::vector<BackgroundItem>> readFull() const override
    {
        ++fullReads;
        return full;
    }
    void set(const BackgroundItem& item, bool on) const override { switched.emplace_back(item.id, on); }
};

class BackgroundItemsTest : public ::testing::Test {
protected:
    // Each call makes a new service that shares the fixture's source and database path. The clock
    // is fixed, so nothing in the answer depends on when the test runs.
    BackgroundItemsService service()
    {
        return BackgroundItemsService(source, dir.filePath("Quillmere.sqlite"), QTimeZone::utc(),
                                      [] { return 1'700'000'000.75; }, "/home/me");
    }
    // Comparing parsed JSON rather than bytes makes the checks independent of key order and
    // spacing.
    static Json parsed(const QByteArray& document) { return Json::parse(document.toStdString()); }

    QTemporaryDir dir;
    std::shared_ptr<FakeSource> source = std::make_shared<FakeSource>();
};

// ASSERT_TRUE inside this void helper returns only from the helper, so a failed open skips the
// write but the calling test goes on.
void writeInfo(const QString& bundle, const QString& entries)
{
    QDir().mkpath(bundle + "/Contents");
    QFile file(bundle + "/Contents/Info.plist");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>" + entries
                + "</dict></plist>\n")
                   .toUtf8());
}

} // namespace

// Even with no items the answer keeps its full shape, with a seven-day span and no full listing.
TEST_F(BackgroundItemsTest, NoItemsStillAnswersADocument)
{
    auto service = this->service();
    EXPECT_EQ(parsed(service.list(false, false)),
              Json::parse(R"({"available":true,"days":7,"full":false,"full_failed":false,"groups":[]})"));
    // The database is made even for an empty listing.
    EXPECT_TRUE(QFile::exists(dir.filePath("Quillmere.sqlite")));
}

// Items "a", "b" and "e" share an app and become one group. "c" has only an executable, so it is
// grouped by program. "d" has neither and stands alone. The group's developer comes from "b", even
// though "a" has none.
TEST_F(BackgroundItemsTest, GroupsByAppThenProgramThenIdentity)
{
    const QString app = "/Applications/Foo.apple.app";
    BackgroundItem first = agent("a", "com.foo.a", app, app + "/Contents/MacOS/Foo Helper");
    BackgroundItem second = agent("b", "com.foo.b", app, "/usr/libexec/other");
    second.developer = "Foo Inc.";
    BackgroundItem program = agent("c", "org.tool", std::nullopt, "/usr/bin/tool");
    BackgroundItem bare = agent("d", "org.bare");
    BackgroundItem late = agent("e", "com.foo.e", app);
    source->quick = {first, program, second, bare, late};

    auto service = this->service();
    const Json groups = parsed(service.list(false, false))["groups"];
    // Three groups: the app, the program "/usr/bin/tool", and the bare item.
    ASSERT_EQ(groups.size(), 3u);

    // The name loses only its own ".app".
    EXPECT_EQ(groups[0]["name"], "Foo.apple");
    EXPECT_EQ(groups[0]["app_path"], app.toStdString());
    EXPECT_EQ(groups[0]["developer"], "Foo Inc.");
    std::vector<std::string> ids;
    for (const Json& item : groups[0]["items"])
        ids.push_back(item["id"]);
    EXPECT_EQ(ids, (std::vector<std::string> {"a", "b", "e"}));
    // An app under "/Applications/" whose usage name is its own.
    EXPECT_EQ(groups[0]["usage_is_app"], true);
    EXPECT_EQ(groups[0]["menu_bar_app"], false);
    // Usage comes from the first item's program, written as the reports write it.
    EXPECT_EQ(groups[0]["usage"]["app"], "Foo.apple");
    EXPECT_TRUE(groups[0]["usage"].contains("busy_share"));
    EXPECT_EQ(groups[1]["usage"]["app"], "tool");

    EXPECT_EQ(groups[1]["name"], "c name");
    EXPECT_FALSE(groups[1].contains("app_path"));
    EXPECT_EQ(groups[1]["usage_is_app"], false);
    EXPECT_EQ(groups[1]["menu_bar_app"], true);

    // Neither program nor app: no usage name, so no usage.
    EXPECT_EQ(groups[2]["name"], "d name");
    EXPECT_FALSE(groups[2].contains("usage"));
    EXPECT_FALSE(groups[2].contains("developer"));
    EXPECT_EQ(groups[2]["usage_is_app"], false);
    EXPECT_EQ(groups[2]["menu_bar_app"], true);
}

// From the table: is_on holds only when enabled and allowed and not disabled. not_allowed mirrors
// a false allowed. can_switch needs an agent with both a label and a plist.
TEST_F(BackgroundItemsTest, ItemFlagsFollowTheItemsBooleans)
{
    struct Case {
        const char* name;
        BackgroundItem::Kind kind;
        bool enabled, allowed, disabled, hasLabel, hasPlist;
        bool isOn, notAllowed, canSwitch;
    };
    using K = BackgroundItem::Kind;
    const Case cases[] = {
        {"agent on", K::agent, true, true, false, true, true, true, false, true},
        {"not enabled", K::agent, false, true, false, true, true, false, false, true},
        {"not allowed", K::agent, true, false, false, true, true, false, true, true},
        {"disabled override", K::agent, true, true, true, true, true, false, false, true},
        {"agent without plist", K::agent, true, true, false, true, false, true, false, false},
        {"agent without label", K::agent, true, true, false, false, true, true, false, false},
        {"daemon", K::daemon, true, true, false, true, true, true, false, false},
        {"login item", K::login, true, true, false, true, true, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BackgroundItem item = agent("x", "org.x");
        item.kind = c.kind;
        item.enabled = c.enabled;
        item.allowed = c.allowed;
        item.disabled = c.disabled;
        if (!c.hasLabel)
            item.label.reset();
        if (!c.hasPlist)
            item.plist.reset();
        // A new service per case, so each case is listed on its own.
        source->quick = {item};
        auto service = this->service();
        const Json entry = parsed(service.list(false, false))["groups"][0]["items"][0];
        EXPECT_EQ(entry["is_on"], c.isOn);
        EXPECT_EQ(entry["not_allowed"], c.notAllowed);
        EXPECT_EQ(entry["can_switch"], c.canSwitch);
        EXPECT_EQ(entry.contains("label"), c.hasLabel);
    }
}

// Reads are counted to show when each source is asked. The full source is read only when full is
// asked for or a refresh comes after a full list was kept.
TEST_F(BackgroundItemsTest, FullReadingIsKeptOnceItSucceeded)
{
    source->quick = {agent("quick.one", "org.one")};
    auto service = this->service();

    // Refresh without a full list held reads the quick one.
    Json document = parsed(service.list(false, true));
    // A refresh asks for the full list only once a full listing has been kept, so here only the
    // quick list is read.
    EXPECT_EQ(source->fullReads, 0);
    EXPECT_EQ(document["full"], false);
    EXPECT_EQ(document["full_failed"], false);

    // A failing first full reading: quick list, marked failed.
    document = parsed(service.list(true, false));
    EXPECT_EQ(document["full"], false);
    EXPECT_EQ(document["full_failed"], true);
    EXPECT_EQ(document["groups"][0]["items"][0]["id"], "quick.one");

    source->full = std::vector {agent("full.one", "org.one"), agent("full.two", "org.two")};
    document = parsed(service.list(true, false));
    EXPECT_EQ(document["full"], true);
    EXPECT_EQ(document["groups"].size(), 2u);

    // From now on the held list is shown without reading again.
    const int quickReads = source->quickReads;
    document = parsed(service.list(false, false));
    // Two full reads: the failed attempt and the successful one. This plain listing read nothing.
    EXPECT_EQ(source->fullReads, 2);
    EXPECT_EQ(source->quickReads, quickReads);
    EXPECT_EQ(document["groups"].size(), 2u);

    // A failing refresh keeps the older full list.
    source->full.reset();
    document = parsed(service.list(false, true));
    // The refresh makes the third full read. Its failure sets full_failed but keeps "full" and the
    // two held groups.
    EXPECT_EQ(source->fullReads, 3);
    EXPECT_EQ(document["full"], true);
    EXPECT_EQ(document["full_failed"], true);
    EXPECT_EQ(document["groups"].size(), 2u);
}

// set accepts only ids from the last listing that are switchable launch agents. After switching,
// it answers a new listing built from the source as it is now.
TEST_F(BackgroundItemsTest, SwitchesOnlyLaunchAgentsOfTheLatestListing)
{
    BackgroundItem daemon = agent("daemon", "org.daemon");
    daemon.kind = BackgroundItem::Kind::daemon;
    BackgroundItem login = agent("login", "org.login");
    login.kind = BackgroundItem::Kind::login;
    BackgroundItem bare = agent("bare", "org.bare");
    bare.plist.reset();
    source->quick = {daemon, login, bare, agent("quick.old", "org.old")};
    auto service = this->service();
    // This listing fixes which ids are known. Changing source->quick afterwards affects only the
    // next listing.
    service.list(false, false);
    source->quick = {agent("quick.new", "org.new")};

    // A daemon, a login item, an agent without a plist and an unknown id are all refused before
    // the source is touched.
    for (const char* id : {"daemon", "login", "bare", "missing"}) {
        SCOPED_TRACE(id);
        EXPECT_THROW(service.set(id, false), BackgroundItemsError);
    }
    EXPECT_TRUE(source->switched.empty());
    EXPECT_STREQ(BackgroundItemsError().what(), "notSwitchable");

    // The agent of the latest listing is switched, and the answer lists anew.
    const Json document = parsed(service.set("quick.old", false));
    EXPECT_EQ(source->switched, (std::vector<std::pair<QString, bool>> {{"quick.old", false}}));
    EXPECT_EQ(document["groups"][0]["items"][0]["id"], "quick.new");
    // Ids of an older listing are gone now.
    EXPECT_THROW(service.set("quick.old", true), BackgroundItemsError);
}

// The held full list has two items with the label "org.one". Switching one of them changes every
// item with that label, without reading the full list again.
TEST_F(BackgroundItemsTest, SwitchingPatchesTheHeldFullList)
{
    source->full = std::vector {agent("full.one", "org.one"), agent("full.twin", "org.one"), agent("full.two", "org.two")};
    auto service = this->service();
    service.list(true, false);

    // Not in the quick list: shown as the wanted state at once, for every
    // item of that label (each its own group: they have no program).
    Json items = parsed(service.set("full.one", false))["groups"];
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0]["items"][0]["is_on"], false);
    EXPECT_EQ(items[1]["items"][0]["is_on"], false);
    EXPECT_EQ(items[2]["items"][0]["is_on"], true);
    // Still one full read: the switch patched the held list instead of reading it again.
    EXPECT_EQ(source->fullReads, 1);

    // In the quick list: its "disabled" holds, whatever was asked.
    BackgroundItem quickTwo = agent("quick.org.two", "org.two");
    quickTwo.disabled = true;
    source->quick = {quickTwo};
    // The quick item for "org.two" is disabled, so "full.two" shows off despite the request for
    // on. The earlier patch of "org.one" still holds in group 0.
    items = parsed(service.set("full.two", true))["groups"];
    EXPECT_EQ(items[2]["items"][0]["is_on"], false);
    EXPECT_EQ(items[0]["items"][0]["is_on"], false);
}

// A failure in the source's set reaches the caller unchanged. A database that cannot be opened
// makes the listing throw.
TEST_F(BackgroundItemsTest, SourceErrorsReachTheCaller)
{
    class Refusing : public FakeSource {
    public:
        void set(const BackgroundItem&, bool) const override { throw HardwareError::commandFailed("launchctl failed"); }
    };
    auto refusing = std::make_shared<Refusing>();
    refusing->quick = {agent("quick.one", "org.one")};
    BackgroundItemsService service(refusing, dir.filePath("Quillmere.sqlite"), QTimeZone::utc(),
                                   [] { return 1'700'000'000.0; }, "/home/me");
    service.list(false, false);
    EXPECT_THROW(service.set("quick.one", false), HardwareError);

    // A database that cannot be opened fails the listing.
    QFile blocker(dir.filePath("blocker"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    BackgroundItemsService broken(refusing, dir.filePath("blocker/Quillmere.sqlite"), QTimeZone::utc(),
                                  [] { return 1'700'000'000.0; }, "/home/me");
    EXPECT_ANY_THROW(broken.list(false, false));
}

// displayName strips only a trailing ".app". isOpenedByPeople accepts paths inside
// "/Applications/" or the home's "Applications", matched as whole path components, so
// "/home/meToo" fails and so does "/Applications" itself. isMenuBarApp accepts LSUIElement as true
// or as the text "YES" or "1", or LSBackgroundOnly true. A missing bundle counts as no.
TEST(BackgroundItemsService, NamesAndAppTests)
{
    struct NameCase {
        const char* path;
        const char* name;
    };
    const NameCase names[] = {
        {"/Applications/Safari.app", "Safari"},
        {"/Applications/Foo.apple.app", "Foo.apple"},
        {"/Applications/My.app Helper.app", "My.app Helper"},
        {"/Applications/Tool", "Tool"},
    };
    for (const NameCase& c : names)
        EXPECT_EQ(BackgroundItemsService::displayName(c.path), c.name) << c.path;

    struct PathCase {
        const char* path;
        bool opened;
    };
    const PathCase paths[] = {
        {"/Applications/Foo.app", true},
        {"/home/me/Applications/Foo.app", true},
        {"/home/meToo/Applications/Foo.app", false},
        {"/Applications", false},
        {"/System/Applications/Foo.app", false},
        {"/opt/Applications/Foo.app", false},
    };
    for (const PathCase& c : paths)
        EXPECT_EQ(BackgroundItemsService::isOpenedByPeople(c.path, "/home/me"), c.opened) << c.path;

    QTemporaryDir dir;
    struct FlagCase {
        const char* name;
        const char* entries;
        bool menuBar;
    };
    const FlagCase flags[] = {
        {"true Boolean", "<key>LSUIElement</key><true/>", true},
        {"text YES", "<key>LSUIElement</key><string>YES</string>", true},
        {"text 1", "<key>LSUIElement</key><string>1</string>", true},
        {"text true", "<key>LSUIElement</key><string>true</string>", false},
        {"integer 1", "<key>LSUIElement</key><integer>1</integer>", false},
        {"false, background only", "<key>LSUIElement</key><false/><key>LSBackgroundOnly</key><true/>", true},
        {"neither", "<key>CFBundleName</key><string>x</string>", false},
    };
    for (const FlagCase& c : flags) {
        SCOPED_TRACE(c.name);
        // Each case writes its own bundle, named after the case, so no plist overwrites another.
        const QString bundle = dir.filePath(QString::fromUtf8(c.name) + ".app");
        writeInfo(bundle, QString::fromUtf8(c.entries));
        EXPECT_EQ(BackgroundItemsService::isMenuBarApp(bundle), c.menuBar);
    }
    EXPECT_FALSE(BackgroundItemsService::isMenuBarApp(dir.filePath("Missing.app")));
}

// Both requests are queued at once. The list succeeds. "daemon" was never listed, so its set
// answers the error name and no document.
TEST(BackgroundItemsWorker, AnswersOnTheCallersThread)
{
    QTemporaryDir dir;
    auto source = std::make_shared<FakeSource>();
    source->quick = {agent("quick.one", "org.one")};
    BackgroundItemsWorker worker(std::make_unique<BackgroundItemsService>(
        source, dir.filePath("Quillmere.sqlite"), QTimeZone::utc(), [] { return 1'700'000'000.0; }, "/home/me"));

    QObject receiver;
    std::vector<BackgroundItemsWorker::Answer> answers;
    std::vector<bool> onMainThread;
    QEventLoop loop;
    const auto reply = [&](const BackgroundItemsWorker::Answer& answer) {
        answers.push_back(answer);
        onMainThread.push_back(QThread::currentThread() == receiver.thread());
        if (answers.size() == 2)
            loop.quit();
    };
    worker.list(false, false, &receiver, reply);
    worker.set("daemon", true, &receiver, reply);
    // A timer so the loop ends even if fewer than two answers come. The size check then reports
    // the shortfall.
    QTimer::singleShot(20000, &loop, &QEventLoop::quit);
    loop.exec();

    ASSERT_EQ(answers.size(), 2u);
    EXPECT_TRUE(answers[0].document.has_value());
    EXPECT_FALSE(answers[1].document.has_value());
    EXPECT_EQ(answers[1].error, "notSwitchable");
    // Both replies must run on the receiver's thread, the one that ran the event loop.
    EXPECT_EQ(onMainThread, (std::vector<bool> {true, true}));
}
} // namespace QUILLMERE_UNIT_ID
} // namespace
