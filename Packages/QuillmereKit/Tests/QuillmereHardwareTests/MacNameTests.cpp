/*
 * Checks how MacName picks a display name for the machine and how IORegistry resolves registry
 * paths, each against a temporary system root that MacRoot fills with files. The device-tree
 * product entry wins when it is a byte value that still holds text after zero bytes and
 * surrounding whitespace are trimmed. Otherwise the name falls back to a family derived from the
 * hw.model line, and to the generic name when that line is absent or unrecognised. Registry
 * lookups are tried with malformed paths to show that only a plain plane, colon, slash and entry
 * name finds an entry.
 */
#include "QuillmereHardware/MacName.h"

#include "Platform/PropertyList/PropertyList.h"
#include "Platform/Registry/IORegistry.h"

#include "MacRoot.h"
#include "TestSupport/TestSupport.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

using namespace quillmere;

namespace {
namespace QUILLMERE_UNIT_ID {

namespace {

// A system root with an optional device-tree product entry and model name.
struct MacRoot {
    // Each source is written only when its argument is given, so a test can leave out the product
    // entry, the model line or both. The folder is made a Mac root first so the readers treat it
    // as one.
    MacRoot(std::optional<QVariant> productName, std::optional<QByteArray> model)
    {
        test::makeMacRoot(folder.path());
        if (productName) {
            test::writeFile(folder.filePath("ioreg/IODeviceTree/product.plist"),
                            PropertyList::serialize(QVariantMap{{"product-name", *productName}},
                                                    PropertyList::Format::Xml));
        }
        if (model)
            test::writeFile(folder.filePath("sysctl/names.txt"), "hw.model: " + *model + "\n");
    }
    // Each call builds a fresh SystemRoot over the same folder. The QTemporaryDir removes its
    // files when the MacRoot is destroyed.
    SystemRoot root() const { return SystemRoot(folder.path()); }
    QTemporaryDir folder;
};

} // namespace

TEST(MacName, PrefersTheDeviceTreeProductName)
{
    struct Case {
        const char* name;
        std::optional<QVariant> product;
        const char* expected;
    };
    const Case cases[] = {
        {"trailing zero bytes", QByteArray("MacBook Pro (14-inch, Nov 2023)\0\0", 33),
         "MacBook Pro (14-inch, Nov 2023)"},
        {"spaces and line ends around, inner spaces kept", QByteArray(" \n MacBook  Air\t\n\0", 18), "MacBook  Air"},
        {"only zero bytes and spaces", QByteArray("\0 \0 ", 4), "MacBook Pro"},
        {"text instead of bytes", QVariant(QString("MacBook Neo")), "MacBook Pro"},
        {"no product entry", std::nullopt, "MacBook Pro"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case uses a model whose family is the name expected whenever the product entry is
        // rejected, so each rejection shows up as the fallback name.
        const MacRoot mac(c.product, QByteArray("MacBookPro18,3"));
        EXPECT_EQ(MacName::current(mac.root()), c.expected);
    }
}

TEST(MacName, FallsBackToTheModelFamily)
{
    struct Case {
        const char* model;
        const char* family;
    };
    // Letter case matters: a lowercase identifier gives the generic name. So does any identifier
    // with no recognised family, including one of digits only and the empty string.
    const Case cases[] = {
        {"MacBookPro18,3", "MacBook Pro"}, {"MacBookAir10,1", "MacBook Air"}, {"Macmini9,1", "Mac mini"},
        {"iMacPro1,1", "iMac Pro"},        {"iMac21,1", "iMac"},              {"MacBook10,1", "MacBook"},
        {"MacPro7,1", "Mac Pro"},          {"Mac14,2", "Mac"},                {"macbookpro18,3", "Mac"},
        {"18,3", "Mac"},                   {"", "Mac"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.model);
        EXPECT_EQ(MacName::family(c.model), c.family);
    }
    const MacRoot noModel(std::nullopt, std::nullopt);
    EXPECT_EQ(MacName::current(noModel.root()), "Mac");
}

TEST(IORegistry, FindsEntriesOnlyByPlainRegistryPaths)
{
    const MacRoot mac(QByteArray("MacBook Pro\0", 12), std::nullopt);
    const IORegistry registry(mac.root());
    EXPECT_TRUE(registry.entryFromPath("IODeviceTree:/product").has_value());
    // Each rejected path breaks one rule: an unknown entry, a parent step, no slash after the
    // colon, a space in the plane, a trailing slash, an empty plane, or an empty entry name.
    for (const char* path : {"IODeviceTree:/missing", "IODeviceTree:/../product", "IODeviceTree:product",
                             "IODevice Tree:/product", "IODeviceTree:/product/", ":/product", "IODeviceTree:/"}) {
        SCOPED_TRACE(path);
        EXPECT_FALSE(registry.entryFromPath(path).has_value());
    }
}
} // namespace QUILLMERE_UNIT_ID
} // namespace
