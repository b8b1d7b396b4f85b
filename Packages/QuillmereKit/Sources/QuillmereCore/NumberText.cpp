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

} // namespace quillmere::NumberText
