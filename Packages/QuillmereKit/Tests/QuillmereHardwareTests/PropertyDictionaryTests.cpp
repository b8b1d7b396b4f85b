/*
 * Checks PropertyDictionary's typed accessors integer, boolean, string, text, dictionary and array
 * on QVariantMap values. allKinds builds one map holding each kind of value, and expectEach runs
 * one accessor over a list of key and expected pairs, tagging each failure with its key. The last
 * test reads the same values from JSON and from a binary property list and expects both to give
 * the same answers.
 */
#include "QuillmereHardware/PropertyDictionary.h"

#include "Platform/PropertyList/PropertyList.h"

#include "TestSupport/TestSupport.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using namespace quillmere;

namespace {
namespace QUILLMERE_UNIT_ID {

namespace {

// One dictionary holding every kind of value the accessors meet.
PropertyDictionary allKinds()
{
    return PropertyDictionary(QVariantMap {
        {"Integer", QVariant(qint64(5000))},
        {"Negative", QVariant(qint64(-2335))},
        {"Real", QVariant(3.7)},
        {"NegativeReal", QVariant(-3.7)},
        {"Half", QVariant(0.5)},
        {"HugeReal", QVariant(1e30)},
        {"NotANumber", QVariant(std::nan(""))},
        {"True", QVariant(true)},
        {"False", QVariant(false)},
        {"Int", QVariant(int(2))},
        {"Unsigned", QVariant(quint64(18446744073709550538ull))},
        {"Zero", QVariant(qint64(0))},
        {"Word", QVariant(QString("  word\t"))},
        {"LineBreak", QVariant(QString("line\n"))},
        {"NumberText", QVariant(QString("42"))},
        {"TrueText", QVariant(QString("true"))},
        {"Blank", QVariant(QString(" \t "))},
        {"Data", QVariant(QByteArray("\x01\x02", 2))},
        {"Date", QVariant(QDateTime::fromSecsSinceEpoch(0))},
        {"Null", QVariant()},
        {"Nested", QVariantMap {{"Watts", qint64(96)}}},
        {"Dictionaries", QVariantList {QVariantMap {{"A", 1}}, QVariantMap {{"B", 2}}}},
        {"Mixed", QVariantList {QVariantMap {{"A", 1}}, qint64(7)}},
        {"EmptyList", QVariantList {}},
        {"Numbers", QVariantList {qint64(1), qint64(2)}},
    });
}

// Pairs a key of allKinds() with the result one accessor should give for it.
template <typename Result>
struct Case {
    const char* key;
    Result expected;
};

// Reads every case's key of allKinds() with one accessor.
template <typename Result>
void expectEach(Result (PropertyDictionary::*accessor)(const QString&) const, const std::vector<Case<Result>>& cases)
{
    // A fresh dictionary is built for each call, so no case can change what another reads.
    const PropertyDictionary dictionary = allKinds();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        // Calls the accessor through its member pointer, so one helper serves every accessor with
        // the same signature.
        EXPECT_EQ((dictionary.*accessor)(QString(c.key)), c.expected);
    }
}

} // namespace

TEST(PropertyDictionary, IntegerTakesNumbersOnly)
{
    // Reals are cut toward zero (3.7 gives 3, -3.7 gives -3), 1e30 is clamped to the int64
    // maximum, NaN gives 0 and booleans give 1 or 0; text such as "42" is never parsed.
    expectEach<std::optional<std::int64_t>>(&PropertyDictionary::integer, {
        {"Integer", 5000},
        {"Negative", -2335},
        {"Real", 3},
        {"NegativeReal", -3},
        {"HugeReal", std::numeric_limits<std::int64_t>::max()},
        {"NotANumber", 0},
        {"True", 1},
        {"False", 0},
        {"Int", 2},
        {"Unsigned", -1078},
        {"NumberText", std::nullopt},
        {"Word", std::nullopt},
        {"Data", std::nullopt},
        {"Date", std::nullopt},
        {"Null", std::nullopt},
        {"Nested", std::nullopt},
        {"Numbers", std::nullopt},
        {"Missing", std::nullopt},
    });
}

TEST(PropertyDictionary, BooleanIsTrueForNonZeroNumbersOnly)
{
    // Half is true, so the test needs a non-zero check on the real value rather than on a value
    // cut to an integer; text "true" stays false.
    expectEach<bool>(&PropertyDictionary::boolean, {
        {"True", true},     {"False", false},  {"Integer", true},   {"Zero", false},
        {"Negative", true}, {"Half", true},    {"TrueText", false}, {"NumberText", false},
        {"Data", false},    {"Nested", false}, {"Null", false},     {"Missing", false},
    });
}

TEST(PropertyDictionary, StringTrimsSpacesAndTabsOfTextOnly)
{
    // Only spaces and tabs are trimmed: the trailing newline of LineBreak stays, a blank string
    // becomes empty rather than absent, and numbers give nullopt.
    expectEach<std::optional<QString>>(&PropertyDictionary::string, {
        {"Word", QString("word")},
        {"LineBreak", QString("line\n")},
        {"NumberText", QString("42")},
        {"Blank", QString("")},
        {"Integer", std::nullopt},
        {"True", std::nullopt},
        {"Data", std::nullopt},
        {"Nested", std::nullopt},
        {"Missing", std::nullopt},
    });
}

TEST(PropertyDictionary, TextGivesNumbersInDecimalAndTrimmedText)
{
    // Real gives "3", so numbers are written from their integer value; anything that is neither
    // number nor text gives an empty string.
    expectEach<QString>(&PropertyDictionary::text, {
        {"Integer", "5000"}, {"Negative", "-2335"}, {"Real", "3"},   {"True", "1"},
        {"Word", "word"},    {"NumberText", "42"},  {"Numbers", ""}, {"Nested", ""},
        {"Data", ""},        {"Date", ""},          {"Missing", ""},
    });
}

TEST(PropertyDictionary, DictionaryAndArrayTakeOnlyDictionaries)
{
    const PropertyDictionary dictionary = allKinds();
    // dictionary gives an empty dictionary for any value that is not a map, so a chained call
    // needs no check.
    EXPECT_EQ(dictionary.dictionary("Nested").integer("Watts"), 96);
    for (const char* key : {"Word", "Integer", "Dictionaries", "Missing"}) {
        SCOPED_TRACE(key);
        EXPECT_TRUE(dictionary.dictionary(key).isEmpty());
    }

    const auto list = dictionary.array("Dictionaries");
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].integer("A"), 1);
    EXPECT_EQ(list[1].integer("B"), 2);
    // array is all or nothing: Mixed has one map but also a number, so it gives an empty result
    // like a list of numbers.
    for (const char* key : {"Mixed", "Numbers", "EmptyList", "Nested", "Word", "Missing"}) {
        SCOPED_TRACE(key);
        EXPECT_TRUE(dictionary.array(key).empty());
    }
}

TEST(PropertyDictionary, ReadsPropertyListsAndJsonAlike)
{
    // Voltage is a JSON real and Rate is 2.5; integer must give 12081 and 2 for both sources, and
    // the null "Nothing" must read as absent.
    const QByteArray json = R"({"Amperage": -2335, "Voltage": 12081.0, "Rate": 2.5, "IsCharging": true,
        "Name": " Adapter ", "Details": {"Watts": 96}, "Offers": [{"Max": 3000}], "Nothing": null})";
    const PropertyDictionary fromJson(QJsonDocument::fromJson(json).object().toVariantMap());

    QVariantMap plistValues {{"Amperage", qint64(-2335)}, {"Voltage", qint64(12081)}, {"Rate", 2.5},
                             {"IsCharging", true}, {"Name", QString(" Adapter ")},
                             {"Details", QVariantMap {{"Watts", qint64(96)}}},
                             {"Offers", QVariantList {QVariantMap {{"Max", qint64(3000)}}}}};
    // A round trip through the binary format gives the values with the types the property list
    // parser produces.
    const auto parsed = PropertyList::parse(PropertyList::serialize(plistValues, PropertyList::Format::Binary));
    ASSERT_TRUE(parsed.has_value());
    const PropertyDictionary fromPlist(parsed->toMap());

    for (const PropertyDictionary* dictionary : {&fromJson, &fromPlist}) {
        SCOPED_TRACE(dictionary == &fromJson ? "JSON" : "property list");
        EXPECT_EQ(dictionary->integer("Amperage"), -2335);
        EXPECT_EQ(dictionary->integer("Voltage"), 12081);
        EXPECT_EQ(dictionary->integer("Rate"), 2);
        EXPECT_TRUE(dictionary->boolean("IsCharging"));
        EXPECT_EQ(dictionary->string("Name"), QString("Adapter"));
        EXPECT_EQ(dictionary->dictionary("Details").text("Watts"), "96");
        ASSERT_EQ(dictionary->array("Offers").size(), 1u);
        EXPECT_EQ(dictionary->array("Offers")[0].integer("Max"), 3000);
        EXPECT_EQ(dictionary->integer("Nothing"), std::nullopt);
        EXPECT_FALSE(dictionary->boolean("Nothing"));
    }
}
} // namespace QUILLMERE_UNIT_ID
} // namespace
