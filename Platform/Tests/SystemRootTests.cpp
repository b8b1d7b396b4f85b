/*
 * Tests SystemRoot's three jobs. It maps paths into its root folder, takes that folder from
 * QUILLMERE_SYSTEM_ROOT with "/" as the default, and tells a Mac apart by whether a
 * SystemVersion.plist file exists under it.
 */
#include "Platform/SystemRoot/SystemRoot.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdlib>

using namespace quillmere;

namespace {
namespace QUILLMERE_UNIT_ID {

TEST(SystemRoot, ResolvesAbsolutePathsUnderTheRoot)
{
    struct Case {
        const char* root;
        const char* path;
        const char* expected;
    };
    // A trailing slash on the root is not doubled, and a relative path is taken as absolute. "/"
    // gives the root itself, and "." and repeated slashes are dropped. ".." stops at the root:
    // "/ioreg/../../etc/passwd" climbs from ioreg to the root, stays there on the second "..", and
    // ends at /tmp/mac/etc/passwd.
    const Case cases[] = {
        {"/", "/usr/bin/top", "/usr/bin/top"},
        {"/tmp/mac", "/usr/bin/top", "/tmp/mac/usr/bin/top"},
        {"/tmp/mac/", "/proc/stat", "/tmp/mac/proc/stat"},
        {"/tmp/mac", "usr/sbin/system_profiler", "/tmp/mac/usr/sbin/system_profiler"},
        {"/tmp/mac", "/", "/tmp/mac"},
        {"/tmp/mac", "/../../etc/passwd", "/tmp/mac/etc/passwd"},
        {"/tmp/mac", "/ioreg/../../etc/passwd", "/tmp/mac/etc/passwd"},
        {"/tmp/mac", "/a/./b//c", "/tmp/mac/a/b/c"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.root) + " + " + c.path);
        EXPECT_EQ(SystemRoot(QString::fromLatin1(c.root)).path(QString::fromLatin1(c.path)),
                  QString::fromLatin1(c.expected));
    }
}

TEST(SystemRoot, ComesFromTheEnvironmentWithSlashAsDefault)
{
    // qgetenv gives a null array for an unset variable and an empty one for an empty value, so the
    // saved value lets the end of the test restore either state.
    const QByteArray saved = qgetenv("QUILLMERE_SYSTEM_ROOT");
    qunsetenv("QUILLMERE_SYSTEM_ROOT");
    EXPECT_EQ(SystemRoot::fromEnvironment().folder(), "/");
    // A variable set to an empty value counts as unset.
    qputenv("QUILLMERE_SYSTEM_ROOT", "");
    EXPECT_EQ(SystemRoot::fromEnvironment().folder(), "/");
    qputenv("QUILLMERE_SYSTEM_ROOT", "/opt/simulated");
    EXPECT_EQ(SystemRoot::fromEnvironment().folder(), "/opt/simulated");
    EXPECT_EQ(SystemRoot::fromEnvironment().path("/usr/bin/pmset"), "/opt/simulated/usr/bin/pmset");
    if (saved.isNull())
        qunsetenv("QUILLMERE_SYSTEM_ROOT");
    else
        qputenv("QUILLMERE_SYSTEM_ROOT", saved);
}

TEST(SystemRoot, IsAMacExactlyWhenItHoldsTheSystemVersionList)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // The root is built once while the folder is still empty, so the checks below show that isMac
    // looks again on each call.
    const SystemRoot root(folder.path());
    EXPECT_FALSE(root.isMac());

    // A folder in the list's place is no Mac either.
    ASSERT_TRUE(QDir(folder.path()).mkpath("System/Library/CoreServices/SystemVersion.plist"));
    EXPECT_FALSE(root.isMac());
    // rmdir removes only the last folder of the path, leaving CoreServices in place for the file
    // written next.
    ASSERT_TRUE(QDir(folder.path()).rmdir("System/Library/CoreServices/SystemVersion.plist"));

    QFile list(folder.filePath("System/Library/CoreServices/SystemVersion.plist"));
    ASSERT_TRUE(list.open(QIODevice::WriteOnly));
    // An empty file is enough; its contents play no part.
    list.close();
    EXPECT_TRUE(root.isMac());

    EXPECT_TRUE(SystemRoot(QStringLiteral(QUILLMERE_SOURCE_DIR "/Platform/SimulatedMac")).isMac());
}
} // namespace QUILLMERE_UNIT_ID
} // namespace
