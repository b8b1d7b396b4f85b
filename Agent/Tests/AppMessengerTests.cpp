/*
 * Tests AppMessenger against a fake workspace and a fake notification center. It covers how the
 * application bundle is found from the agent's executable path, and how send reaches the
 * application. When the workspace reports the application running, send posts the signal's name.
 * Otherwise send asks the workspace to launch the bundle with --deliver, and without a bundle it
 * does nothing and logs nothing. Launch failures are logged, while a missing app is logged once
 * across copies of a messenger.
 */
#include "AppMessenger.h"

#include "FakeWorkspace.h"

#include "QuillmereCore/Identity.h"
#include "QuillmereCoreTests/FakeNotificationCenter.h"
#include "QuillmereCoreTests/LogCapture.h"

#include <gtest/gtest.h>

using namespace quillmere;

namespace {
namespace QUILLMERE_UNIT_ID {

namespace {

const QString agent = QStringLiteral("/Applications/Quillmere.app/Contents/MacOS/QuillmereAgent");

// Members are built in declaration order, so both fakes exist before messenger receives them.
struct Messenger {
    explicit Messenger(const std::optional<QString>& executable = agent)
        : messenger(executable, workspace, center)
    {
    }
    std::shared_ptr<test::FakeWorkspace> workspace = std::make_shared<test::FakeWorkspace>();
    std::shared_ptr<test::FakeNotificationCenter> center = std::make_shared<test::FakeNotificationCenter>();
    AppMessenger messenger;
};

} // namespace

TEST(AppMessenger, FindsTheBundleThreeLevelsAboveTheAgent)
{
    struct Case {
        const char* name;
        std::optional<QString> executable;
        std::optional<QString> app;
    };
    // Only a folder exactly three levels above the executable whose name ends in lowercase .app
    // counts as the bundle. Any other depth, capitals, a bare name, an empty path or no path gives
    // none.
    const Case cases[] = {
        {"inside an application bundle", agent, QStringLiteral("/Applications/Quillmere.app")},
        {"any bundle name", QStringLiteral("/opt/Other Name.app/Contents/MacOS/QuillmereAgent"),
         QStringLiteral("/opt/Other Name.app")},
        {"run from a build folder", QStringLiteral("/src/build/dev/Agent/QuillmereAgent"), std::nullopt},
        {"the extension in capitals", QStringLiteral("/Applications/Quillmere.APP/Contents/MacOS/QuillmereAgent"),
         std::nullopt},
        {"\".app\" one level too high", QStringLiteral("/Applications/Quillmere.app/Contents/MacOS/Agent/QuillmereAgent"),
         std::nullopt},
        {"\".app\" one level too low", QStringLiteral("/Applications/Quillmere/Contents.app/MacOS/QuillmereAgent"),
         std::nullopt},
        {"a bare program name", QStringLiteral("QuillmereAgent"), std::nullopt},
        {"an empty path", QString(), std::nullopt},
        {"no executable", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(AppMessenger::bundle(c.executable), c.app);
        // A constructed messenger's app() agrees with the static bundle().
        EXPECT_EQ(Messenger(c.executable).messenger.app(), c.app);
    }
}

TEST(AppMessenger, ARunningApplicationOnlyGetsTheSignal)
{
    Messenger m;
    // running lists bundle IDs; the application's ID among them makes it count as open.
    m.workspace->running = {Identity::bundleID};
    m.messenger.send(Signal::alerts);
    m.messenger.send(Signal::reloadWidget);
    EXPECT_EQ(m.center->posted,
              QStringList({"app.quillmere.Quillmere.alerts", "app.quillmere.Quillmere.reload-widget"}));
    EXPECT_TRUE(m.workspace->launches.empty());
    // The workspace is asked once per send, each time with the application's ID.
    EXPECT_EQ(m.workspace->asked, QStringList({Identity::bundleID, Identity::bundleID}));
}

TEST(AppMessenger, AClosedApplicationIsStartedToDeliverWhateverWasSent)
{
    Messenger m;
    // With only the agent's own ID running, the application counts as closed. Each send launches
    // the bundle with --deliver and posts nothing.
    m.workspace->running = {Identity::agentBundleID}; // only the agent itself
    m.messenger.send(Signal::reloadWidget);
    m.messenger.send(Signal::alerts);
    const test::FakeWorkspace::Launch deliver {QStringLiteral("/Applications/Quillmere.app"), {"--deliver"}};
    EXPECT_EQ(m.workspace->launches, (std::vector {deliver, deliver}));
    EXPECT_TRUE(m.center->posted.isEmpty());
}

TEST(AppMessenger, WithoutABundleAClosedApplicationIsNotReached)
{
    // Both no executable at all and a path outside any bundle.
    for (const std::optional<QString>& executable :
         {std::optional<QString>(), std::optional(QStringLiteral("/src/build/QuillmereAgent"))}) {
        Messenger m(executable);
        test::LogCapture log;
        m.messenger.send(Signal::alerts);
        EXPECT_TRUE(m.workspace->launches.empty());
        EXPECT_TRUE(m.center->posted.isEmpty());
        EXPECT_TRUE(log.messages().isEmpty()) << log.messages().join('\n').toStdString();
    }
}

TEST(AppMessenger, AFailedStartIsLoggedAndAMissingAppSaidOnceAsInformation)
{
    struct Case {
        const char* name;
        int error;
        QStringList lines; // after two sends
    };
    const Case cases[] = {
        {"an app that cannot start", EACCES,
         QStringList(2, "app.quillmere.Quillmere.agent: Could not open the app to deliver: Cannot launch "
                        "/Applications/Quillmere.app/Contents/MacOS/Quillmere: Permission denied")},
        {"a bundle without its app", ENOENT,
         {"app.quillmere.Quillmere.agent: No app in /Applications/Quillmere.app yet: what the agent sends waits "
          "for its start"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Messenger m;
        // Every launch fails with this errno.
        m.workspace->failLaunches = c.error;
        test::LogCapture log;
        m.messenger.send(Signal::alerts);
        // A copy sends the second signal, so two launches are tried in all.
        const AppMessenger copy = m.messenger;
        copy.send(Signal::reloadWidget);
        EXPECT_EQ(m.workspace->launches.size(), 2u);
        // EACCES logs each failure. ENOENT logs one information line for both sends, so the copy
        // shares whether it was already said.
        EXPECT_EQ(log.messages(), c.lines);
    }
}
} // namespace QUILLMERE_UNIT_ID
} // namespace
