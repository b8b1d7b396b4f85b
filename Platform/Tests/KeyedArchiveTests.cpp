/*
 * Checks reading of keyed archives: which property lists open as one, how references into the
 * object table are followed, and how class names, arrays, texts and keys of archived objects are
 * read. Each archive is built by serializing a dictionary with $top and $objects to a binary
 * property list and opening the bytes, so each test states its object table directly. References
 * are PropertyListUid values holding an index into $objects, whose entry 0 is the "$null"
 * placeholder.
 */
#include "Platform/KeyedArchive/KeyedArchive.h"

#include "Platform/PropertyList/PropertyList.h"

#include <gtest/gtest.h>

using namespace quillmere;

namespace {
namespace QUILLMERE_UNIT_ID {

namespace {

// The same kind of value the object table uses for a reference, so it can stand both in tables and
// as input to resolve.
QVariant ref(std::uint64_t index)
{
    return QVariant::fromValue(PropertyListUid {index});
}

// An archive of the given object table whose root is the given value.
KeyedArchive archiveOf(const QVariantList& objects, const QVariant& root)
{
    const QByteArray bytes = PropertyList::serialize(
        QVariantMap {{"$archiver", "NSKeyedArchiver"}, {"$version", qint64(100000)},
                     {"$top", QVariantMap {{"root", root}}}, {"$objects", objects}},
        PropertyList::Format::Binary);
    // Throws rather than using a gtest assertion, since such assertions cannot return from a
    // helper that yields a value. The test then fails on the exception.
    auto archive = KeyedArchive::open(bytes);
    if (!archive)
        throw std::runtime_error("not an archive");
    return *archive;
}

} // namespace

TEST(KeyedArchive, OpensOnlyArchives)
{
    struct Case {
        const char* name;
        QByteArray bytes;
        bool opens;
    };
    const auto plist = [](const QVariant& value) { return PropertyList::serialize(value, PropertyList::Format::Xml); };
    // The first case has no $archiver or $version, so opening needs only a dictionary holding a
    // $top dictionary and an $objects list.
    const Case cases[] = {
        {"an archive", plist(QVariantMap {{"$top", QVariantMap {}}, {"$objects", QVariantList {"$null"}}}), true},
        {"no property list", "{\"$top\":{}}", false},
        {"a list", plist(QVariantList {QVariantMap {}}), false},
        {"no object table", plist(QVariantMap {{"$top", QVariantMap {}}}), false},
        {"no top", plist(QVariantMap {{"$objects", QVariantList {}}}), false},
        {"a top that is no dictionary", plist(QVariantMap {{"$top", "root"}, {"$objects", QVariantList {}}}), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(KeyedArchive::open(c.bytes).has_value(), c.opens);
    }
}

TEST(KeyedArchive, ResolvesReferencesWithinBounds)
{
    // 0 null, 1 a text, 2 -> 1, 3 -> 4 -> 3 (a cycle), 5 -> itself, 6 a number.
    const QVariantList objects {"$null", "reason", ref(1), ref(4), ref(3), ref(5), qint64(80)};
    const KeyedArchive archive = archiveOf(objects, ref(1));
    struct Case {
        const char* name;
        QVariant value;
        std::optional<QVariant> expected;
    };
    // A value that is no reference resolves to itself. Null, indexes past the end and cycles give
    // none rather than looping.
    const Case cases[] = {
        {"a text", ref(1), QVariant("reason")},
        {"a reference to a reference", ref(2), QVariant("reason")},
        {"a number", ref(6), QVariant(qint64(80))},
        {"a plain value is itself", qint64(7), QVariant(qint64(7))},
        {"null", ref(0), std::nullopt},
        {"outside the table", ref(7), std::nullopt},
        {"far outside the table", ref(UINT64_MAX), std::nullopt},
        {"a cycle of two", ref(3), std::nullopt},
        {"a reference to itself", ref(5), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(archive.resolve(c.value), c.expected);
    }
    EXPECT_EQ(archive.topObject("root"), QVariant("reason"));
    EXPECT_EQ(archive.topObject("missing"), std::nullopt);
}

TEST(KeyedArchive, FollowsChainsOnlySoFar)
{
    // Object 1 is the text; object n refers to object n - 1.
    QVariantList objects {"$null", "end"};
    // The table ends at index 39, and ref(n) reaches "end" after following n references. The limit
    // is therefore tested only while maximumReferenceHops is at most 38.
    for (std::uint64_t i = 2; i < 40; ++i)
        objects.append(ref(i - 1));
    const KeyedArchive archive = archiveOf(objects, ref(1));
    const auto hops = static_cast<std::uint64_t>(KeyedArchive::maximumReferenceHops);
    EXPECT_EQ(archive.resolve(ref(hops)), QVariant("end"));
    EXPECT_EQ(archive.resolve(ref(hops + 1)), std::nullopt);
}

TEST(KeyedArchive, ClassesArraysAndTexts)
{
    const QVariantList objects {
        "$null",
        QVariantMap {{"$class", ref(2)}, {"NS.objects", QVariantList {ref(3), ref(4)}}}, // 1 an array
        QVariantMap {{"$classname", "NSMutableArray"}, {"$classes", QVariantList {"NSMutableArray", "NSArray"}}},
        "plain text",                                                                       // 3
        QVariantMap {{"$class", ref(5)}, {"NS.string", "mutable text"}},                    // 4
        QVariantMap {{"$classname", "NSMutableString"}},                                    // 5
        QVariantMap {{"$class", ref(7)}, {"NS.objects", QVariantList {ref(3)}}},            // 6 a set
        QVariantMap {{"$classname", "NSSet"}},                                              // 7
        QVariantMap {{"$class", ref(9)}},                                                   // 8 an array without elements
        QVariantMap {{"$classname", "NSArray"}},                                            // 9
        QVariantMap {{"$class", ref(11)}, {"NS.objects", QVariantList {ref(3)}}},           // 10 a class without a name
        QVariantMap {{"$classes", QVariantList {"NSArray"}}},                               // 11
    };
    const KeyedArchive archive = archiveOf(objects, ref(1));
    const auto object = [&](std::uint64_t index) { return *archive.resolve(ref(index)); };

    // className is the $classname of the object's $class. A plain text and a class lacking that
    // key both give an empty name.
    EXPECT_EQ(archive.className(object(1)), "NSMutableArray");
    EXPECT_EQ(archive.className(object(3)), "");
    EXPECT_EQ(archive.className(object(10)), "");
    // Elements come back as the references themselves, unresolved. An array class without
    // NS.objects gives an empty list, while a set, a nameless class and a plain text give none.
    EXPECT_EQ(archive.arrayElements(object(1)), (QVariantList {ref(3), ref(4)}));
    EXPECT_EQ(archive.arrayElements(object(8)), QVariantList {});
    EXPECT_EQ(archive.arrayElements(object(6)), std::nullopt);
    EXPECT_EQ(archive.arrayElements(object(10)), std::nullopt);
    EXPECT_EQ(archive.arrayElements(object(3)), std::nullopt);

    // Both a plain text and an NSMutableString's NS.string read as text; an array does not.
    EXPECT_EQ(archive.string(object(3)), "plain text");
    EXPECT_EQ(archive.string(object(4)), "mutable text");
    EXPECT_EQ(archive.string(object(1)), std::nullopt);
    // objectForKey looks into an archived dictionary only; on a plain text it finds nothing.
    EXPECT_EQ(archive.objectForKey(object(4), "NS.string"), QVariant("mutable text"));
    EXPECT_EQ(archive.objectForKey(object(4), "missing"), std::nullopt);
    EXPECT_EQ(archive.objectForKey(object(3), "NS.string"), std::nullopt);
}
} // namespace QUILLMERE_UNIT_ID
} // namespace
