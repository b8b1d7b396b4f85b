#include "BundleWidgetHost.h"

#include "Platform/Process/LaunchError.h"

#include "TestSupport/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace quillmere;
using namespace quillmere::test;

namespace {
namespace QUILLMERE_UNIT_ID {

struct HostBundle {
    HostBundle() { EXPECT_TRUE(QDir().mkpath(bundle.executablesPath())); }

    QString hostPath() const { return host.executablePath(); }
    // Puts a copy of a program in the host's place.
    void install(const QString& program) const
    {
        ASSERT_TRUE(QFile::copy(program, hostPath()));
        ASSERT_TRUE(QFile::setPermissions(hostPath(), QFile::permissions(hostPath()) | QFile::ExeOwner));
    }

    QTemporaryDir folder;
    Bundle bundle {folder.filePath(QStringLiteral("Quillmere.app"))};
    BundleWidgetHost host {bundle, SystemRoot()};
};

TEST(BundleWidgetHost, AMissingHostIsAStateAndItsStartAnError)
{
    HostBundle fixture;
    EXPECT_EQ(fixture.hostPath(), fixture.bundle.executablesPath() + QStringLiteral("/QuillmereWidgetHost"));
    EXPECT_FALSE(fixture.host.installed());
    EXPECT_FALSE(fixture.host.isRunning());
    try {
        fixture.host.start();
        ADD_FAILURE() << "a missing host started";
    } catch (const LaunchError& error) {
        EXPECT_EQ(error.path(), fixture.hostPath());
        EXPECT_EQ(error.code(), ENOENT);
    }
}

TEST(BundleWidgetHost, RunsOnlyWhileAProcessRunsTheBundlesHost)
{
    HostBundle fixture;
    fixture.install(QStringLiteral("/bin/sleep"));
    EXPECT_TRUE(fixture.host.installed());

    // The same program from elsewhere is not the host.
    QProcess elsewhere;
    elsewhere.start(QStringLiteral("/bin/sleep"), {QStringLiteral("30")});
    ASSERT_TRUE(elsewhere.waitForStarted());
    EXPECT_FALSE(fixture.host.isRunning());

    QProcess host;
    host.start(fixture.hostPath(), {QStringLiteral("30")});
    ASSERT_TRUE(host.waitForStarted());
    EXPECT_TRUE(waitUntil([&] { return fixture.host.isRunning(); }));
    host.kill();
    host.waitForFinished();
    EXPECT_FALSE(fixture.host.isRunning());
    elsewhere.kill();
    elsewhere.waitForFinished();
}

TEST(BundleWidgetHost, StartRunsTheBundlesHostWithoutWaiting)
{
    HostBundle fixture;
    const QString marker = fixture.folder.filePath(QStringLiteral("started"));
    writeScript(fixture.hostPath(), "#!/bin/sh\necho \"$#\" > '" + marker.toUtf8() + "'\n");
    ASSERT_TRUE(fixture.host.installed());
    fixture.host.start();
    EXPECT_TRUE(waitUntil([&] { return QFile::exists(marker) && readFile(marker) == "0\n"; }));
}

} // namespace QUILLMERE_UNIT_ID
} // namespace
