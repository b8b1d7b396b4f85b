/*
 * Tests that Bundle finds the executable named in a bundle's Info.plist, and the two jobs of
 * SessionWorkspace. One is telling whether an application runs by its name on the session bus. The
 * other is launching a bundle's executable or throwing LaunchError when it cannot. infoPlist
 * writes a minimal Info.plist for these bundles, and the launch test uses a shell script that
 * records what it was started with.
 */
#include "Platform/Bundle/Bundle.h"
#include "Platform/Process/LaunchError.h"
#include "Platform/Workspace/SessionWorkspace.h"

#include "TestSupport/TestSupport.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

using namespace quillmere;

namespace {
namespace QUILLMERE_UNIT_ID {

namespace {

QByteArray infoPlist(const QByteArray& executable)
{
    // The name is spliced in without XML escaping, so callers pass only names free of XML special
    // characters.
    return R"(<?xml version="1.0" encoding="UTF-8"?><plist version="1.0"><dict>)"
           "<key>CFBundleExecutable</key><string>"
        + executable + "</string></dict></plist>";
}

} // namespace

TEST(Bundle, NamesItsExecutableInItsExecutablesFolder)
{
    QTemporaryDir folder;
    const QString app = folder.filePath("Quillmere.app");
    struct Case {
        const char* name;
        QByteArray plist;
        QString executable;
    };
    // Only a non-empty string naming a file directly in Contents/MacOS is accepted. A missing key,
    // an integer, an empty name, ".." or a path that climbs out each give an empty QString. Every
    // case rewrites the same Info.plist.
    const Case cases[] = {
        {"a plain name", infoPlist("Quillmere"), app + "/Contents/MacOS/Quillmere"},
        {"no name", R"(<plist version="1.0"><dict/></plist>)", QString()},
        {"a number", R"(<plist version="1.0"><dict><key>CFBundleExecutable</key><integer>1</integer></dict></plist>)",
         QString()},
        {"an empty name", infoPlist(""), QString()},
        {"a path out of the bundle", infoPlist("../../../../bin/sh"), QString()},
        {"the folder above", infoPlist(".."), QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::writeFile(app + "/Contents/Info.plist", c.plist);
        EXPECT_EQ(Bundle(app).executablePath(), c.executable);
    }
}

TEST(SessionWorkspace, AnApplicationRunsWhileItsNameIsOnTheSessionBus)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    ASSERT_TRUE(bus.isConnected()) << "the tests run on a session bus of their own";
    // The pid in the name keeps parallel test runs on one bus from registering the same name.
    const QString name = QStringLiteral("app.quillmere.WorkspaceTest.p%1").arg(getpid());
    SessionWorkspace workspace;
    EXPECT_FALSE(workspace.isRunning(name));
    ASSERT_TRUE(bus.registerService(name));
    EXPECT_TRUE(workspace.isRunning(name));
    // A longer name that only starts with a registered one does not count as running.
    EXPECT_FALSE(workspace.isRunning(name + QStringLiteral(".other")));
    ASSERT_TRUE(bus.unregisterService(name));
    EXPECT_FALSE(workspace.isRunning(name));

    // Without a bus nothing runs, and nobody waits.
    EXPECT_FALSE(SessionWorkspace(QDBusConnection(QStringLiteral("never connected"))).isRunning(name));
}

TEST(SessionWorkspace, StartsTheBundlesExecutableWithExactlyItsArguments)
{
    QTemporaryDir folder;
    const QString app = folder.filePath("Quillmere.app");
    test::writeFile(app + "/Contents/Info.plist", infoPlist("Quillmere"));
    // The program notes its arguments, its session and its standard input and
    // open files, then leaves a mark that it is done.
    test::writeScript(app + "/Contents/MacOS/Quillmere", R"sh(#!/bin/sh
out="$(dirname "$0")"
printf '%s\n' "$@" > "$out/arguments"
cut -d' ' -f6 /proc/$$/stat > "$out/session"
echo $$ > "$out/pid"
readlink /proc/$$/fd/0 > "$out/input"
ls -l /proc/$$/fd/ > "$out/files"
touch "$out/done"
)sh");
    // The script writes its notes beside itself, since it uses dirname "$0" as its output folder.
    const QString notes = app + "/Contents/MacOS/";

    // A file this program holds open without closing it on exec.
    test::writeFile(folder.filePath("held"), "x");
    // Opened without O_CLOEXEC, so an exec would inherit it unless the launch closes it for the
    // child.
    const int held = ::open(QFile::encodeName(folder.filePath("held")).constData(), O_RDONLY);
    ASSERT_GE(held, 0);

    // Words that a shell would split, expand or run arrive unchanged.
    const QStringList arguments {"--deliver", "two words", "$(touch injected)", "*", "; true"};
    SessionWorkspace().openApplication(app, arguments);
    ::close(held);
    // The done mark is written last, so once it exists every other note is complete.
    ASSERT_TRUE(test::waitUntil([&] { return QFile::exists(notes + "done"); }));

    // printf writes each argument on its own line, so a match here means none was split, expanded
    // or joined.
    EXPECT_EQ(test::readFile(notes + "arguments"), arguments.join('\n').toUtf8() + '\n');
    EXPECT_FALSE(QFile::exists(folder.filePath("injected")));
    // A shell running "$(touch injected)" would create the file in its working folder, so both
    // likely folders are checked.
    EXPECT_FALSE(QFile::exists(QDir::current().filePath("injected")));
    // A session of its own, so it is not ended together with the agent's group.
    EXPECT_EQ(test::readFile(notes + "session"), test::readFile(notes + "pid"));
    EXPECT_EQ(test::readFile(notes + "input"), "/dev/null\n");
    // Nothing else this program holds open reaches the application.
    const QByteArray files = test::readFile(notes + "files");
    // The fd listing must show /dev/null, used for standard input, but not the held file.
    EXPECT_TRUE(files.contains("/dev/null")) << files.toStdString();
    EXPECT_FALSE(files.contains(QFile::encodeName(folder.filePath("held")))) << files.toStdString();
}

TEST(SessionWorkspace, AnApplicationThatCannotStartIsALaunchError)
{
    QTemporaryDir folder;
    const QString app = folder.filePath("Quillmere.app");
    struct Case {
        const char* name;
        QByteArray plist;
        QString description;
    };
    // When no executable is named, the message names the bundle itself; otherwise it names the
    // missing executable's full path.
    const Case cases[] = {
        {"no executable named", R"(<plist version="1.0"><dict/></plist>)",
         "Cannot launch " + app + ": No such file or directory"},
        {"the named executable is missing", infoPlist("Quillmere"),
         "Cannot launch " + app + "/Contents/MacOS/Quillmere: No such file or directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::writeFile(app + "/Contents/Info.plist", c.plist);
        // openApplication must throw LaunchError; returning normally is a failure, and any other
        // exception escapes and fails the test.
        try {
            SessionWorkspace().openApplication(app, {"--deliver"});
            ADD_FAILURE() << "started";
        } catch (const LaunchError& error) {
            EXPECT_EQ(error.description(), c.description);
        }
    }
}
} // namespace QUILLMERE_UNIT_ID
} // namespace
