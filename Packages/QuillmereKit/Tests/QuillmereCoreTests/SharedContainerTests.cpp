/*
 * Checks how the app's names, its shared App Group container and the stored install identifier are
 * found and built. Each test works in its own temporary folder. bundleWithInfo writes a minimal
 * Info.plist there, so Identity::appGroup and SharedContainer::current read a dictionary the test
 * chose. AppGroupContainers is given the entitled group names and a data folder, and it resolves a
 * group to a folder under that data folder. The InstallID tests point a SharedContainer at a
 * folder, then seed, omit, replace with a pipe or block the install-id file before calling load.
 * isUpperCaseUuid then checks the form of what load returns.
 */
#include "QuillmereCore/Identity.h"
#include "QuillmereCore/InstallID.h"
#include "QuillmereCore/SharedContainer.h"

#include "Platform/AppGroup/AppGroupContainers.h"
#include "Platform/Bundle/Bundle.h"

#include "TestSupport/TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <future>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace quillmere;

namespace {
namespace QUILLMERE_UNIT_ID {

namespace {

// Writes the plist before the Bundle is constructed, with dictionaryBody placed inside the dict,
// so the test decides exactly which keys the bundle declares and what type each value has.
Bundle bundleWithInfo(const QTemporaryDir& folder, const QByteArray& dictionaryBody)
{
    const QString app = folder.filePath("Quillmere.app");
    test::writeFile(app + "/Contents/Info.plist",
                    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>" + dictionaryBody
                        + "</dict></plist>\n");
    return Bundle(app);
}

// \A and \z anchor the whole text, so braces, a trailing newline or lower-case hex digits all
// fail. The static keeps one compiled pattern across calls.
bool isUpperCaseUuid(const QString& text)
{
    static const QRegularExpression form("\\A[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\z");
    return form.match(text).hasMatch();
}

} // namespace

// Every name but the widget kind is the bundle identifier with a suffix, and the plist name adds
// .plist to the agent label.
TEST(Identity, DerivesEveryNameFromTheBundleIdentifier)
{
    EXPECT_EQ(Identity::bundleID, "app.quillmere.Quillmere");
    EXPECT_EQ(Identity::agentBundleID, "app.quillmere.Quillmere.agent");
    EXPECT_EQ(Identity::widgetBundleID, "app.quillmere.Quillmere.widget");
    EXPECT_EQ(Identity::agentLabel, "app.quillmere.Quillmere.tracker");
    EXPECT_EQ(Identity::agentPlistName, "app.quillmere.Quillmere.tracker.plist");
    EXPECT_EQ(Identity::widgetKind, "Quillmere");
}

// The group name is the string under QuillmereAppGroup, and the root is that name appended to the
// data folder.
TEST(SharedContainer, FindsTheGroupItsBundleNames)
{
    QTemporaryDir folder;
    const Bundle bundle = bundleWithInfo(folder, "<key>QuillmereAppGroup</key><string>group.app.quillmere</string>");
    EXPECT_EQ(Identity::appGroup(bundle), QString("group.app.quillmere"));
    const AppGroupContainers containers({"group.app.quillmere"}, folder.filePath("data"));
    EXPECT_EQ(SharedContainer::current(bundle, containers).root(), folder.filePath("data/group.app.quillmere"));
}

TEST(SharedContainer, FailsWithTheFixedTexts)
{
    QTemporaryDir folder;
    const AppGroupContainers containers({"group.app.quillmere"}, folder.filePath("data"));
    struct Case {
        const char* name;
        QByteArray info;
    };
    // A missing key and a value that is not a string both count as not configured, with the same
    // fixed message.
    const Case notConfigured[] = {
        {"no key", "<key>Other</key><string>x</string>"},
        {"a number", "<key>QuillmereAppGroup</key><integer>7</integer>"},
    };
    for (const auto& c : notConfigured) {
        SCOPED_TRACE(c.name);
        QTemporaryDir bundleFolder;
        const Bundle bundle = bundleWithInfo(bundleFolder, c.info);
        try {
            // The result is discarded; reaching the next line means nothing was thrown.
            SharedContainer::current(bundle, containers);
            ADD_FAILURE() << "expected notConfigured";
        } catch (const SharedContainerError& error) {
            EXPECT_EQ(error, SharedContainerError::notConfigured());
            EXPECT_STREQ(error.what(), "No QuillmereAppGroup in Info.plist");
        }
    }
    try {
        // A group outside the containers' list throws unavailable, and its description and what()
        // carry the same text with the group name inside it.
        SharedContainer::appGroup("group.someone.else", containers);
        ADD_FAILURE() << "expected unavailable";
    } catch (const SharedContainerError& error) {
        EXPECT_EQ(error, SharedContainerError::unavailable("group.someone.else"));
        EXPECT_EQ(error.description(), "App Group group.someone.else is not in this target's entitlements");
        EXPECT_STREQ(error.what(), "App Group group.someone.else is not in this target's entitlements");
    }
}

// Each accessor only joins a fixed relative path onto the root.
TEST(SharedContainer, ComposesPathsWithoutCreatingAnything)
{
    QTemporaryDir folder;
    const QString root = folder.filePath("container");
    const SharedContainer container(root);
    struct Case {
        QString path;
        const char* relative;
    };
    const Case cases[] = {
        {container.settings(), "settings.json"},
        {container.database(), "Quillmere.sqlite"},
        {container.widgetSnapshot(), "widget-snapshot.json"},
        {container.widgetTimeline(), "widget/timeline"},
        {container.liveActivity(), "live/activity.json"},
        {container.alertOutbox(), "outbox"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.relative);
        EXPECT_EQ(c.path, root + "/" + c.relative);
    }
    // The root must still be absent afterwards, so composing paths never touches the disk.
    EXPECT_FALSE(QFileInfo::exists(root));
}

// The stored identifier is lower-case and ends in a newline, yet load returns it trimmed and not
// upper-cased, and the file keeps its original bytes.
TEST(InstallID, KeepsAStoredIdentifierAsStored)
{
    QTemporaryDir folder;
    const SharedContainer container(folder.path());
    const QByteArray stored = "0f8e6a2c-4b1d-4e5f-9a3b-7c6d5e4f3a2b\n";
    test::writeFile(folder.filePath("install-id"), stored);
    EXPECT_EQ(InstallID::load(container), "0f8e6a2c-4b1d-4e5f-9a3b-7c6d5e4f3a2b");
    EXPECT_EQ(test::readFile(folder.filePath("install-id")), stored);
}

TEST(InstallID, ReplacesWhatIsNoIdentifierWithAStableOne)
{
    struct Case {
        const char* name;
        std::optional<QByteArray> content;
    };
    // Only a bare 36-character dashed hex form is kept; braces, a letter past f, a misplaced dash,
    // one digit short or long, an empty file and no file all get replaced.
    const Case cases[] = {
        {"a word", QByteArray("hello")},
        {"empty", QByteArray()},
        {"braced", QByteArray("{0f8e6a2c-4b1d-4e5f-9a3b-7c6d5e4f3a2b}")},
        {"a letter past f", QByteArray("0f8e6a2c-4b1d-4e5f-9a3b-7c6d5e4f3a2g")},
        {"a dash out of place", QByteArray("0f8e6a2c4-b1d-4e5f-9a3b-7c6d5e4f3a2b")},
        {"a digit short", QByteArray("0f8e6a2c-4b1d-4e5f-9a3b-7c6d5e4f3a2")},
        {"a digit long", QByteArray("0f8e6a2c-4b1d-4e5f-9a3b-7c6d5e4f3a2b0")},
        {"missing", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir folder;
        const SharedContainer container(folder.path());
        if (c.content)
            test::writeFile(folder.filePath("install-id"), *c.content);
        const QString fresh = InstallID::load(container);
        EXPECT_TRUE(isUpperCaseUuid(fresh)) << fresh.toStdString();
        // The replacement is written as the identifier's exact bytes with no newline, and the
        // second load returns it unchanged.
        EXPECT_EQ(test::readFile(folder.filePath("install-id")), fresh.toUtf8());
        EXPECT_EQ(InstallID::load(container), fresh);
    }
}

// A plain open of a FIFO blocks until a writer appears, so load runs on another thread with five
// seconds to finish.
TEST(InstallID, NeverWaitsOnAPipeInPlaceOfTheFile)
{
    QTemporaryDir folder;
    const QString path = folder.filePath("install-id");
    ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    auto loading = std::async(std::launch::async, [&] { return InstallID::load(SharedContainer(folder.path())); });
    if (loading.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
        // Let the stuck read end so the test can report instead of hanging.
        const int writer = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_NONBLOCK);
        if (writer >= 0)
            ::close(writer);
        FAIL() << "load waited on the pipe";
    }
    const QString id = loading.get();
    EXPECT_TRUE(isUpperCaseUuid(id));
    // The same identifier comes back, so the fresh one was stored even though a pipe sat at the
    // path.
    EXPECT_EQ(InstallID::load(SharedContainer(folder.path())), id);
}

TEST(InstallID, CreatesAMissingContainerPrivately)
{
    QTemporaryDir folder;
    // Neither the root nor its parent data folder exists before load.
    const SharedContainer container(folder.filePath("data/group.app.quillmere"));
    const QString id = InstallID::load(container);
    EXPECT_TRUE(isUpperCaseUuid(id));
    const QFileInfo root(container.root());
    ASSERT_TRUE(root.isDir());
    // The created root grants no read or write permission to group or others.
    EXPECT_EQ(root.permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
              QFile::Permissions());
    EXPECT_EQ(InstallID::load(container), id);
}

TEST(InstallID, StillGivesAnIdentifierWhenNothingCanBeStored)
{
    QTemporaryDir folder;
    // A regular file sits where the container folder would go, so nothing can ever be written.
    test::writeFile(folder.filePath("blocker"), "a file where the container should be");
    const SharedContainer container(folder.filePath("blocker"));
    const QString first = InstallID::load(container);
    EXPECT_TRUE(isUpperCaseUuid(first));
    // No identifier persists, so each call makes a new one instead of failing.
    EXPECT_NE(InstallID::load(container), first);
}
} // namespace QUILLMERE_UNIT_ID
} // namespace
