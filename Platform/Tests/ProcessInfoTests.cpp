/*
 * Checks how ProcessInfo reads the system version from a SystemVersion.plist placed under a
 * temporary system root. Each case writes a property list whose ProductVersion is the given value,
 * or writes no file at all. One to three dot-separated decimal parts, with surrounding whitespace
 * trimmed, give a version whose missing parts are zero. Any other form, a non-text value or a
 * missing file gives the empty version {}. A second test checks that isOperatingSystemAtLeast
 * compares major, then minor, then patch.
 */
#include "Platform/ProcessInfo/ProcessInfo.h"

#include "Platform/PropertyList/PropertyList.h"

#include "TestSupport/TestSupport.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace quillmere;

namespace {
namespace QUILLMERE_UNIT_ID {

TEST(ProcessInfo, SystemVersionFromTheVersionFile)
{
    // One row per ProductVersion form: the value written into the file and the version it must
    // yield.
    struct Case {
        const char* name;
        QVariant version; // ProductVersion; no file when invalid
        OperatingSystemVersion expected;
    };
    const Case cases[] = {
        {"major and minor", "26.4", {26, 4, 0}},
        {"with a patch", "26.4.1", {26, 4, 1}},
        {"major only", "27", {27, 0, 0}},
        {"spaces around", " 15.7.5\n", {15, 7, 5}},
        {"four parts", "26.4.1.2", {}},
        {"a letter", "26.4b", {}},
        {"an empty part", "26..1", {}},
        {"a sign", "+26.4", {}},
        {"empty", "", {}},
        {"a number", qint64(26), {}},
        {"no file", QVariant(), {}},
    };
    // Each case gets a fresh temporary root, so no file or cached value carries over between
    // cases.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir root;
        if (c.version.isValid())
            test::writeFile(root.filePath("System/Library/CoreServices/SystemVersion.plist"),
                            PropertyList::serialize(QVariantMap {{"ProductName", "macOS"}, {"ProductVersion", c.version},
                                                                 {"ProductBuildVersion", "25E246"}},
                                                    PropertyList::Format::Xml));
        // The root is the temporary folder, so ProcessInfo resolves the System/Library path inside
        // it rather than on the live machine.
        EXPECT_EQ(ProcessInfo(SystemRoot(root.path())).operatingSystemVersion(), c.expected);
    }
}

TEST(ProcessInfo, AtLeastComparesPartByPart)
{
    QTemporaryDir root;
    test::writeFile(root.filePath("System/Library/CoreServices/SystemVersion.plist"),
                    PropertyList::serialize(QVariantMap {{"ProductVersion", "26.4.1"}}, PropertyList::Format::Xml));
    const ProcessInfo info {SystemRoot(root.path())};
    EXPECT_TRUE(info.isOperatingSystemAtLeast({26, 4, 0}));
    EXPECT_TRUE(info.isOperatingSystemAtLeast({26, 4, 1}));
    // 25.9.9 is passed because the major part 26 already exceeds 25, and the larger minor and
    // patch do not count.
    EXPECT_TRUE(info.isOperatingSystemAtLeast({25, 9, 9}));
    EXPECT_FALSE(info.isOperatingSystemAtLeast({26, 4, 2}));
    // Minor parts compare as numbers, not text: 10 is above 4, so 26.10.0 is newer than 26.4.1
    // even though "10" sorts before "4".
    EXPECT_FALSE(info.isOperatingSystemAtLeast({26, 10, 0}));
    EXPECT_FALSE(info.isOperatingSystemAtLeast({27, 0, 0}));
}
} // namespace QUILLMERE_UNIT_ID
} // namespace
