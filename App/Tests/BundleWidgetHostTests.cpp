#include "BundleWidgetHost.h"
#include "FakeWidgetHost.h"

#include "Platform/Process/LaunchError.h"

#include "TestSupport/PrivateBus.h"
#include "TestSupport/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace quillmere;
using namespace quillmere::test;

namespace {
namespace QUILLMERE_UNIT_ID {

struct HostBundle {
    HostBundle()
    {
        EXPECT_TRUE(bus.isRunning());
        EXPECT_TRUE(QDir().mkpath(bundle.executablesPath()));
    }

    QString hostPath() const { return host.executablePath(); }

    QTemporaryDir folder;
    Bundle bundle {folder.filePath(QStringLiteral("Quillmere.app"))};
    PrivateBus bus;
    BundleWidgetHost host {bundle, bus.connect()};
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

// The host runs while its name on the bus has an owner: the answer follows
// the name as it comes and goes, without a look at the processes.
TEST(BundleWidgetHost, RunsWhileTheHostsNameHasAnOwner)
{
    HostBundle fixture;
    EXPECT_FALSE(fixture.host.isRunning());
    {
        FakeWidgetHost serving(fixture.bus);
        ASSERT_TRUE(serving.isServing());
        EXPECT_TRUE(waitUntil([&] { return fixture.host.isRunning(); }));

        // A host made while the name is owned knows it at once.
        const BundleWidgetHost later(fixture.bundle, fixture.bus.connect());
        EXPECT_TRUE(later.isRunning());
    }
    EXPECT_TRUE(waitUntil([&] { return !fixture.host.isRunning(); }));

    // A host that comes back is seen again.
    FakeWidgetHost again(fixture.bus);
    ASSERT_TRUE(again.isServing());
    EXPECT_TRUE(waitUntil([&] { return fixture.host.isRunning(); }));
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
