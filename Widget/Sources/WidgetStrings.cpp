/*
 * Translates the widget's few keys by scanning a fixed table of thirteen rows, returning the
 * Arabic or English column as the arabic flag chooses. A key that matches no row comes back as it
 * was given.
 */
#include "WidgetStrings.h"

#include <array>

namespace quillmere {
namespace {

// One row, with a key and its text in each of the two languages.
struct WidgetText {
    const char16_t* key;
    const char16_t* en;
    const char16_t* ar;
};

// The last five rows are the power states, keyed by their English text.
constexpr std::array<WidgetText, 13> widgetTexts {{
    {u"device", u"MacBook", u"ماك بوك"},
    {u"health", u"Health", u"الصحة"},
    {u"cycles", u"Cycles", u"الدورات"},
    {u"cycles.unit", u"cycles", u"دورة"},
    {u"power", u"Drawing", u"الاستهلاك"},
    {u"left", u"Time left", u"المتبقي"},
    {u"delayed", u"Reading delayed", u"القراءة متأخرة"},
    {u"connect", u"Open Quillmere to connect the widget.", u"افتح Quillmere لربط الـ widget"},
    {u"Charging", u"Charging", u"يشحن"},
    {u"Fully charged", u"Fully charged", u"مشحونة بالكامل"},
    {u"On battery", u"On battery", u"على البطارية"},
    {u"Plugged in \u00B7 Not charging", u"Plugged in \u00B7 Not charging", u"موصّل \u00B7 الشحن متوقف"},
    {u"At charge limit", u"At charge limit", u"عند حد الشحن"},
}};

} // namespace

QString WidgetStrings::operator()(const QString& key) const
{
    for (const WidgetText& row : widgetTexts) {
        // The match is exact and case-sensitive, and the first matching row wins, so "charging"
        // matches no row.
        if (key == QString::fromUtf16(row.key))
            return QString::fromUtf16(arabic ? row.ar : row.en);
    }
    return key;
}

} // namespace quillmere
