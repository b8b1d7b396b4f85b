/*
 * Trims blanks from both ends of a text view by moving two indices inward, without copying the
 * text.
 */
#include "QuillmereHardware/BlankTrim.h"

namespace quillmere {

QStringView trimmedBlanks(QStringView text, Blanks blanks)
{
    const auto isBlank = [blanks](QChar c) {
        if (c == u' ' || c == u'\t')
            return true;
        return blanks == Blanks::anySpace && c.category() == QChar::Separator_Space;
    };
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isBlank(text[begin]))
        ++begin;
    // end stops at begin, so a text made only of blanks gives an empty view.
    while (end > begin && isBlank(text[end - 1]))
        --end;
    return text.sliced(begin, end - begin);
}

} // namespace quillmere
