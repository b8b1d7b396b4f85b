/*
 * Checks PropertyList parsing and writing in both XML and binary format. Each kind of value keeps
 * its own QVariant type, and binary keyed-archive references stay apart from integers. The tests
 * cover files refused by size, nesting up to PropertyList::maximumDepth, and the XML spellings
 * writers use. Local helpers build binary property lists byte by byte. They lay out objects, an
 * offset table and a 32-byte trailer, so tests can give bad references, shared objects, cycles and
 * misplaced table entries. Hostile inputs, including fixture files, must be refused with no value
 * and without aborting or running out of stack. A last test covers isPropertyNumber.
 */
#include "Platform/PropertyList/PropertyList.h"
#include "Platform/PropertyList/PropertyNumber.h"

#include "TestSupport/TestSupport.h"

#include <QDateTime>
#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <limits>

using namespace quillmere;

namespace {
namespace QUILLMERE_UNIT_ID {

namespace {

// One value of every kind. The Wrapped integer lies above the qint64 range, and the Name string
// has text outside ASCII.
const QByteArray xmlDocument = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
<dict>
	<key>Amperage</key>
	<integer>-2335</integer>
	<key>Wrapped</key>
	<integer>18446744073709550538</integer>
	<key>AdapterPower</key>
	<real>0.25</real>
	<key>ExternalConnected</key>
	<true/>
	<key>Name</key>
	<string>Wärme 🔋</string>
	<key>BatteryState</key>
	<data>AAEC/w==</data>
	<key>Since</key>
	<date>2026-07-29T10:15:30Z</date>
	<key>CellVoltage</key>
	<array>
		<integer>4028</integer>
		<integer>4025</integer>
	</array>
	<key>AdapterDetails</key>
	<dict>
		<key>Watts</key>
		<integer>96</integer>
	</dict>
</dict>
</plist>
)";

// Records a failed parse as a test failure but still returns an empty map, so the calling test
// runs on.
QVariantMap parsedMap(const QByteArray& document)
{
    const auto value = PropertyList::parse(document);
    EXPECT_TRUE(value.has_value());
    return value ? value->toMap() : QVariantMap{};
}

} // namespace

TEST(PropertyList, KeepsEveryKindApart)
{
    const QVariantMap map = parsedMap(xmlDocument);
    struct Case {
        const char* key;
        QMetaType::Type kind;
        QVariant value;
    };
    // Wrapped is read as a 64-bit two's complement value. 18446744073709550538 is 2^64 − 1078, so
    // it becomes -1078 as a LongLong.
    const Case cases[] = {
        {"Amperage", QMetaType::LongLong, qint64(-2335)},
        {"Wrapped", QMetaType::LongLong, qint64(-1078)},
        {"AdapterPower", QMetaType::Double, 0.25},
        {"ExternalConnected", QMetaType::Bool, true},
        {"Name", QMetaType::QString, QString::fromUtf8("Wärme 🔋")},
        {"BatteryState", QMetaType::QByteArray, QByteArray("\x00\x01\x02\xff", 4)},
        {"Since", QMetaType::QDateTime, QDateTime(QDate(2026, 7, 29), QTime(10, 15, 30), QTimeZone::utc())},
        {"CellVoltage", QMetaType::QVariantList, QVariantList{qint64(4028), qint64(4025)}},
        {"AdapterDetails", QMetaType::QVariantMap, QVariantMap{{"Watts", qint64(96)}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        // Also compares the metaType id, so an integer read as a Double, or a date read as text,
        // fails even when the values would compare equal.
        const QVariant value = map.value(QString::fromLatin1(c.key));
        EXPECT_EQ(value.metaType().id(), c.kind);
        EXPECT_EQ(value, c.value);
    }
}

TEST(PropertyList, BinaryAndXmlReadTheSame)
{
    const QVariantMap fromXml = parsedMap(xmlDocument);
    const QByteArray binary = PropertyList::serialize(fromXml, PropertyList::Format::Binary);
    // Binary output must start with the "bplist00" header, which proves the Binary format was
    // really written.
    ASSERT_TRUE(binary.startsWith("bplist00"));
    EXPECT_EQ(parsedMap(binary), fromXml);
    const QByteArray xml = PropertyList::serialize(fromXml, PropertyList::Format::Xml);
    EXPECT_EQ(parsedMap(xml), fromXml);
}

TEST(PropertyList, KeepsKeyedArchiveReferencesApartFromIntegers)
{
    // A PropertyListUid of 1 and the integer 1 sit side by side. After a binary round trip, each
    // must keep its own type.
    const QVariantMap archive{{"$top", QVariantMap{{"root", QVariant::fromValue(PropertyListUid{1})}}},
                              {"count", qint64(1)}};
    const QVariantMap read = parsedMap(PropertyList::serialize(archive, PropertyList::Format::Binary));
    const QVariant root = read.value("$top").toMap().value("root");
    ASSERT_EQ(root.metaType(), QMetaType::fromType<PropertyListUid>());
    EXPECT_EQ(root.value<PropertyListUid>().value, 1u);
    EXPECT_EQ(read.value("count").metaType().id(), QMetaType::LongLong);
}

TEST(PropertyList, RefusesWhatIsNoPropertyList)
{
    // The inputs are empty data, plain text, a binary header with no trailer, and an XML document
    // cut in half.
    const QByteArray documents[] = {
        QByteArray(),
        QByteArray("not a property list"),
        QByteArray("bplist00\x01\x02"),
        xmlDocument.left(xmlDocument.size() / 2),
    };
    for (const auto& document : documents) {
        SCOPED_TRACE(document.toStdString());
        EXPECT_FALSE(PropertyList::parse(document).has_value());
    }
}

TEST(PropertyList, ReadsOnlyRegularFilesWithinTheLimit)
{
    QTemporaryDir folder;
    const QString file = folder.filePath("a.plist");
    test::writeFile(file, xmlDocument);
    EXPECT_TRUE(PropertyList::readFile(file).has_value());
    // 100 bytes is smaller than xmlDocument, so the limit refuses the file. A folder and a missing
    // path are refused as well.
    EXPECT_FALSE(PropertyList::readFile(file, 100).has_value());
    EXPECT_FALSE(PropertyList::readFile(folder.path()).has_value());
    EXPECT_FALSE(PropertyList::readFile(folder.filePath("missing.plist")).has_value());
}

namespace {

// A binary property list of the given objects (each its marker and contents),
// laid out one after the other, with two-byte references and four-byte offsets.
QByteArray binaryDocument(const std::vector<QByteArray>& objects, quint64 top = 0,
                          std::vector<quint32> offsets = {})
{
    // Objects start right after the eight-byte header, so the first object is at offset 8.
    QByteArray document("bplist00");
    // When the caller gives offsets, they are used as they stand, so a table entry can point at
    // any byte.
    const bool ownOffsets = offsets.empty();
    for (const QByteArray& object : objects) {
        if (ownOffsets)
            offsets.push_back(static_cast<quint32>(document.size()));
        document += object;
    }
    // The offset table follows the last object directly, and the trailer records where it starts.
    const auto tableOffset = static_cast<quint64>(document.size());
    // Appends value as size bytes, most significant first. For example, 13 with size 4 gives 00 00
    // 00 0D.
    auto bigEndian = [&document](quint64 value, int size) {
        for (int shift = 8 * (size - 1); shift >= 0; shift -= 8)
            document += static_cast<char>((value >> shift) & 0xFF);
    };
    for (const quint32 offset : offsets)
        bigEndian(offset, 4);
    // The trailer is 32 bytes: six unused bytes, the two sizes, then the object count, the top
    // object and the table offset, each eight bytes.
    document += QByteArray(6, '\0');
    document += char(4); // offset size
    document += char(2); // reference size
    bigEndian(offsets.size(), 8);
    bigEndian(top, 8);
    bigEndian(tableOffset, 8);
    return document;
}

QByteArray references(std::initializer_list<quint16> objects)
{
    QByteArray bytes;
    for (const quint16 object : objects) {
        bytes += static_cast<char>(object >> 8);
        bytes += static_cast<char>(object & 0xFF);
    }
    return bytes;
}

QByteArray binaryArray(std::initializer_list<quint16> items)
{
    // The array marker carries the count in its low four bits. This holds only for fewer than 15
    // items, which every caller here meets.
    return char(0xA0 | items.size()) + references(items);
}

QByteArray binaryText(const QByteArray& ascii)
{
    // The ASCII text marker carries the length in its low four bits in the same way, so the text
    // must be under 15 bytes.
    return char(0x50 | ascii.size()) + ascii;
}

// Arrays nested depth deep around an empty one, in either format.
QByteArray nestedXml(int depth)
{
    // The result has depth arrays in all: depth − 1 open arrays around one empty array. depth must
    // be at least 1.
    return "<plist>" + QByteArray("<array>").repeated(depth - 1) + "<array/>"
        + QByteArray("</array>").repeated(depth - 1) + "</plist>";
}

QByteArray nestedBinary(int depth)
{
    std::vector<QByteArray> objects;
    // Object level holds one reference to object level + 1. Object 0, the default top, is the
    // outermost array, and the last object is empty.
    for (int level = 0; level + 1 < depth; ++level)
        objects.push_back(binaryArray({static_cast<quint16>(level + 1)}));
    objects.push_back(binaryArray({}));
    return binaryDocument(objects);
}

} // namespace

TEST(PropertyList, RefusesHostileDocumentsWithoutAbortingOrOverflowing)
{
    struct Case {
        const char* name;
        QByteArray document;
    };
    // Reads a stored hostile document from the PropertyList fixture folder.
    const auto fixture = [](const char* name) { return test::readFile(test::fixturePath(QStringLiteral("PropertyList/") + name)); };
    const Case cases[] = {
        // Each of these aborted the process, overflowed the stack or never ended.
        {"XML text holding a zero byte", fixture("xml-nul-string.plist")},
        {"binary UTF-16 text holding U+0000", fixture("bin-nul-string.bplist")},
        {"binary key holding U+0000", fixture("bin-nul-key.bplist")},
        {"200,000 nested XML arrays",
         test::readGzipFile(test::fixturePath("PropertyList/xml-deep-200000.plist.gz"))},
        {"40 binary arrays each naming the next twice (2^40 nodes)",
         fixture("bplist-shared-references-40.bplist")},
        {"a chain of 50,000 binary arrays", nestedBinary(50'000)},
        {"XML text holding a zero character reference", "<plist><string>a&#0;b</string></plist>"},
        {"XML key holding a zero character reference",
         "<plist><dict><key>a&#0;</key><true/></dict></plist>"},
        {"binary ASCII key holding a zero byte",
         binaryDocument({char(0xD1) + references({1, 2}), binaryText(QByteArray("a\0b", 3)), QByteArray(1, 0x09)})},
        {"an XML element with 100,000 attributes, which the XML reader compares pairwise",
         [] {
             // 100,000 distinct attributes on one element. The case name gives the pairwise
             // comparison of attributes as the cost.
             QByteArray element = "<plist";
             for (int i = 0; i < 100'000; ++i)
                 element += " a" + QByteArray::number(i) + "=''";
             return element + "><true/></plist>";
         }()},
        {"XML entities, which could grow without bound",
         "<!DOCTYPE plist [<!ENTITY a \"aaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;\">]>"
         "<plist><string>&b;</string></plist>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Ensures the fixture or builder produced bytes. An empty document would be refused anyway
        // and would prove nothing.
        ASSERT_FALSE(c.document.isEmpty());
        EXPECT_FALSE(PropertyList::parse(c.document).has_value());
    }
}

TEST(PropertyList, ReadsNestingUpToTheLimitInBothFormats)
{
    struct Case {
        int depth;
        bool read;
    };
    // The limit itself is read, and one level more is refused. The check is done in both formats.
    const Case cases[] = {{1, true}, {PropertyList::maximumDepth, true}, {PropertyList::maximumDepth + 1, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.depth);
        for (const QByteArray& document : {nestedXml(c.depth), nestedBinary(c.depth)}) {
            const auto value = PropertyList::parse(document);
            ASSERT_EQ(value.has_value(), c.read);
            if (!value)
                continue;
            int depth = 0;
            // Counts levels by following the first element until a value is no longer a list. An
            // empty innermost list gives the last level, and value(0) then yields an invalid
            // QVariant.
            for (QVariant level = *value; level.metaType().id() == QMetaType::QVariantList; ++depth)
                level = level.toList().value(0);
            EXPECT_EQ(depth, c.depth);
        }
    }
}

TEST(PropertyList, BinaryObjectsAreReadOnceAndApart)
{
    const QByteArray one = binaryText("one");
    const QVariantList threeTimes {QString("one"), QString("one"), QString("one")};
    struct Case {
        const char* name;
        QByteArray document;
        std::optional<QVariant> value;
    };
    // A leaf text or key may be named many times. An array named twice, a cycle, or table entries
    // that share bytes or point inside an object are refused.
    const Case cases[] = {
        // Writers share equal texts, keys above all; that is no expansion.
        {"a text named three times", binaryDocument({binaryArray({1, 1, 1}), one}), QVariant(threeTimes)},
        {"a key shared by two dictionaries",
         binaryDocument({binaryArray({1, 2}), char(0xD1) + references({3, 4}), char(0xD1) + references({3, 5}),
                         binaryText("Watts"), char(0x10) + QByteArray(1, 96), char(0x10) + QByteArray(1, 60)}),
         QVariant(QVariantList {QVariantMap {{"Watts", qint64(96)}}, QVariantMap {{"Watts", qint64(60)}}})},
        {"an array named twice", binaryDocument({binaryArray({1, 1}), binaryArray({})}), std::nullopt},
        {"an array holding itself", binaryDocument({binaryArray({0})}), std::nullopt},
        {"a cycle through two arrays", binaryDocument({binaryArray({1}), binaryArray({0})}), std::nullopt},
        {"two table entries naming the same bytes",
         binaryDocument({binaryArray({1, 2}), one}, 0, {8, 13, 13}), std::nullopt},
        {"a table entry inside another object (a true inside a text)",
         binaryDocument({binaryArray({1, 2}), binaryText("\tab")}, 0, {8, 13, 14}), std::nullopt},
        {"a reference past the table", binaryDocument({binaryArray({1, 7}), one}), std::nullopt},
        {"a text running into the offset table", binaryDocument({char(0x5F) + QByteArray("\x10\x7F", 2) + "abc"}),
         std::nullopt},
        {"a top object past the table", binaryDocument({one}, 1), std::nullopt},
        {"a dictionary keyed by a number",
         binaryDocument({char(0xD1) + references({1, 1}), char(0x10) + QByteArray(1, 5)}), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Compares whole optionals, so a refused document must give std::nullopt and an accepted
        // one must give exactly the expected value.
        EXPECT_EQ(PropertyList::parse(c.document), c.value);
    }
}

TEST(PropertyList, ReadsTheFormsXmlWritersUse)
{
    struct Case {
        const char* element;
        QVariant value;
    };
    const Case cases[] = {
        {"<integer>0x1F</integer>", qint64(31)},
        {"<integer> -9223372036854775808 </integer>", std::numeric_limits<qint64>::min()},
        {"<real>1e+300</real>", 1e300},
        {"<real>-2</real>", -2.0},
        {"<data>\n\tAAEC\n\t/w==\n</data>", QByteArray("\x00\x01\x02\xff", 4)},
        {"<string>&lt;a &amp; b&gt; <![CDATA[<c>]]></string>", QString("<a & b> <c>")},
        {"<string>  spaced  </string>", QString("  spaced  ")},
        {"<dict/>", QVariantMap {}},
        {"<array><!-- none --></array>", QVariantList {}},
        {"<date>2001-01-01T00:00:00Z</date>",
         QDateTime::fromSecsSinceEpoch(PropertyList::referenceDateSeconds, QTimeZone::utc())},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.element);
        EXPECT_EQ(PropertyList::parse(QByteArray("<plist version=\"1.0\">") + c.element + "</plist>"), c.value);
    }
    const char* refused[] = {
        "<integer>18446744073709551616</integer>",
        "<integer>12 apples</integer>",
        "<real>fast</real>",
        "<true>yes</true>",
        "<date>2026-07-29T10:15:30</date>", // no zone: it would depend on the reader's
        "<data>AA=A</data>",
        "<string>a<b/></string>",
        "<set/>",
        "<dict><string>no key</string></dict>",
        "<dict><key>dangling</key></dict>",
        "<array>text</array>",
        "<true/><false/>",
        "",
    };
    for (const char* element : refused) {
        SCOPED_TRACE(element);
        EXPECT_FALSE(PropertyList::parse(QByteArray("<plist>") + element + "</plist>").has_value());
    }
}

TEST(PropertyNumber, CountsIntegersAndRealsButNotBooleansOrText)
{
    struct Case {
        const char* name;
        QVariant value;
        bool number;
    };
    // Integers of any width and reals count as numbers. Booleans, digit text, data and an invalid
    // QVariant do not.
    const Case cases[] = {
        {"a property list integer", QVariant(qint64(-2335)), true},
        {"an unsigned integer", QVariant(quint64(1) << 63), true},
        {"an int", QVariant(7), true},
        {"a real", QVariant(0.25), true},
        {"a Boolean", QVariant(true), false},
        {"digits as text", QVariant(QStringLiteral("42")), false},
        {"data", QVariant(QByteArray("42")), false},
        {"nothing", QVariant(), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(isPropertyNumber(c.value), c.number);
    }
}
} // namespace QUILLMERE_UNIT_ID
} // namespace
