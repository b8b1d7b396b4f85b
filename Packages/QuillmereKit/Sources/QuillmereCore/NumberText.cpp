#include "QuillmereCore/NumberText.h"

#include <charconv>

namespace quillmere::NumberText {

QString significant(double value, int digits)
{
    // The longest general form of a double: sign, 17 digits, point, exponent.
    char text[32];
    const auto result = std::to_chars(std::begin(text), std::end(text), value, std::chars_format::general,
                                      digits < 1 ? 1 : digits > 17 ? 17 : digits);
    return QString::fromLatin1(text, result.ptr - text);
}

QString fixed(double value, int decimals)
{
    // Room for the 309 integer digits of the largest double, the point and 17 decimals.
    char text[352];
    const auto result = std::to_chars(std::begin(text), std::end(text), value, std::chars_format::fixed,
                                      decimals < 0 ? 0 : decimals > 17 ? 17 : decimals);
    return QString::fromLatin1(text, result.ptr - text);
}

} // namespace quillmere::NumberText
