/*
 * Runs XmlLimits::admits over a table of small named documents and checks each verdict, with the
 * name put in the trace so a failure shows which case broke. The cases sit on either side of the
 * attribute limit and cover quoted text, constructs the check skips, both kinds of document type,
 * a zero byte, UTF-16 and a tag that is cut off.
 */
#include "Platform/XmlParser/XmlLimits.h"

#include <QByteArray>

#include <gtest/gtest.h>

using namespace quillmere;

namespace {
namespace QUILLMERE_UNIT_ID {

namespace {

// Builds a self-closing item element with the given number of attributes. For 2 it gives <item
// a0='x' a1='x'/>.
QByteArray elementWith(int attributes)
{
    QByteArray element = "<item";
    for (int i = 0; i < attributes; ++i)
        element += " a" + QByteArray::number(i) + "='x'";
    return element + "/>";
}

} // namespace

TEST(XmlLimits, AdmitsOnlyDocumentsTheReaderGetsThroughInLinearTime)
{
    // Mixes both quote characters so that, repeated inside either kind of quoted value, each quote
    // closes and reopens the value and every '=' still falls inside quotes.
    const QByteArray many = "=\"\"=''=";
    struct Case {
        const char* name;
        QByteArray document;
        bool admitted;
    };
    // The bracket case drops "<item" with mid(5) and appends the rest to an element that already
    // has b. That gives maximumAttributes + 1 attributes, which is only rejected if the quoted '>'
    // does not end the tag.
    const Case cases[] = {
        {"an element with the most attributes", elementWith(XmlLimits::maximumAttributes), true},
        {"an element with one more", elementWith(XmlLimits::maximumAttributes + 1), false},
        {"an element with 100,000 attributes", "<a>" + elementWith(100'000) + "</a>", false},
        {"equals signs inside quoted values", "<a b='" + many.repeated(20) + "' c=\"" + many.repeated(20) + "\"/>", true},
        {"a closing bracket inside a quoted value", "<a b='>' " + elementWith(XmlLimits::maximumAttributes).mid(5), false},
        {"equals signs in comments, character data, instructions and text",
         "<?xml version='1.0'?><a><!--" + many.repeated(30) + "--><![CDATA[<" + many.repeated(30) + "]]><?p "
             + many.repeated(30) + "?>" + many.repeated(30) + "</a>",
         true},
        {"a document type naming its definitions", "<!DOCTYPE plist PUBLIC \"-//x//EN\" \"http://x/y.dtd\"><plist/>", true},
        {"a document type with an internal subset", "<!DOCTYPE a [<!ATTLIST a b CDATA 'c'>]><a/>", false},
        {"a zero byte", QByteArray("<a>\0</a>", 8), false},
        {"UTF-16", QByteArray("\xFF\xFE<\0a\0/\0>\0", 10), false},
        {"cut off inside a tag", "<a b='1' c", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(XmlLimits::admits(c.document), c.admitted);
    }
}
} // namespace QUILLMERE_UNIT_ID
} // namespace
