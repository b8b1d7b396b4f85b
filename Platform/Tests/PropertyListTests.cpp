#include "Platform/PropertyList/PropertyList.h"

#include "TestSupport/TestSupport.h"

#include <QDateTime>
#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

using namespace quillmere;

namespace {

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
        const QVariant value = map.value(QString::fromLatin1(c.key));
        EXPECT_EQ(value.metaType().id(), c.kind);
        EXPECT_EQ(value, c.value);
    }
}

TEST(PropertyList, BinaryAndXmlReadTheSame)
{
    const QVariantMap fromXml = parsedMap(xmlDocument);
    const QByteArray binary = PropertyList::serialize(fromXml, PropertyList::Format::Binary);
    ASSERT_TRUE(binary.startsWith("bplist00"));
    EXPECT_EQ(parsedMap(binary), fromXml);
    const QByteArray xml = PropertyList::serialize(fromXml, PropertyList::Format::Xml);
    EXPECT_EQ(parsedMap(xml), fromXml);
}

TEST(PropertyList, KeepsKeyedArchiveReferencesApartFromIntegers)
{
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
    EXPECT_FALSE(PropertyList::readFile(file, 100).has_value());
    EXPECT_FALSE(PropertyList::readFile(folder.path()).has_value());
    EXPECT_FALSE(PropertyList::readFile(folder.filePath("missing.plist")).has_value());
}
