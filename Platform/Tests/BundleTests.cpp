/*
 * Checks that a bundle reads values from its Contents/Info.plist. The dictionary is empty when the
 * file is missing or its root is no dictionary. Also checks that app group containers are given
 * only for entitled group names, placed under a data home taken from the arguments or from
 * XDG_DATA_HOME.
 */
#include "Platform/AppGroup/AppGroupContainers.h"
#include "Platform/Bundle/Bundle.h"

#include "TestSupport/TestSupport.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace quillmere;

namespace {
namespace QUILLMERE_UNIT_ID {

TEST(Bundle, ReadsItsInfoDictionary)
{
    QTemporaryDir folder;
    const QString app = folder.filePath("Quillmere.app");
    test::writeFile(app + "/Contents/Info.plist", R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict><key>CFBundleVersion</key><string>42</string>
<key>Count</key><integer>3</integer></dict></plist>)");
    const Bundle bundle(app);
    EXPECT_EQ(bundle.executablesPath(), app + "/Contents/MacOS");
    EXPECT_EQ(bundle.objectForInfoDictionaryKey("CFBundleVersion"), QVariant(QString("42")));
    // A plist integer comes back as qint64, and a string as QString.
    EXPECT_EQ(bundle.objectForInfoDictionaryKey("Count"), QVariant(qint64(3)));
    EXPECT_FALSE(bundle.objectForInfoDictionaryKey("Missing").isValid());
}

TEST(Bundle, WithoutInfoPlistHasAnEmptyDictionary)
{
    QTemporaryDir folder;
    EXPECT_TRUE(Bundle(folder.path()).infoDictionary().isEmpty());
    // A plist whose root is an array still yields an empty dictionary, not an error.
    test::writeFile(folder.filePath("Contents/Info.plist"), "<plist><array/></plist>");
    EXPECT_TRUE(Bundle(folder.path()).infoDictionary().isEmpty());
}

TEST(AppGroupContainers, GivesOnlyEntitledGroupsUnderTheDataHome)
{
    const AppGroupContainers containers({"group.app.quillmere"}, "/home/u/.local/share");
    EXPECT_EQ(containers.containerPath("group.app.quillmere"), QString("/home/u/.local/share/group.app.quillmere"));
    struct Case {
        const char* name;
        const char* group;
    };
    const Case refused[] = {
        {"another group", "group.other"},
        {"empty", ""},
        {"a path", "../group.app.quillmere"},
        {"parent", ".."},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(containers.containerPath(QString::fromLatin1(c.group)), std::nullopt);
    }
    // Being entitled is not enough: a group name that is a path is refused even when it is listed.
    EXPECT_EQ(AppGroupContainers({"../x"}, "/d").containerPath("../x"), std::nullopt);
}

TEST(AppGroupContainers, FollowsXdgDataHome)
{
    const QByteArray saved = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", "/srv/data");
    EXPECT_EQ(AppGroupContainers::forEntitlements({"g"}).containerPath("g"), QString("/srv/data/g"));
    // A relative XDG_DATA_HOME is ignored in favour of the home's .local/share.
    qputenv("XDG_DATA_HOME", "relative/path");
    EXPECT_EQ(AppGroupContainers::forEntitlements({"g"}).containerPath("g"),
              QDir::homePath() + "/.local/share/g");
    // isNull tells an unset variable from one set to empty, so the original state is put back
    // exactly.
    if (saved.isNull())
        qunsetenv("XDG_DATA_HOME");
    else
        qputenv("XDG_DATA_HOME", saved);
}
} // namespace QUILLMERE_UNIT_ID
} // namespace
