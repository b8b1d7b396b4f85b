#pragma once

#include <QStringView>

namespace quillmere {

// What counts as a blank at the ends of a text.
enum class Blanks {
    spacesAndTabs, // U+0020 and U+0009
    anySpace,      // every space character (no-break, em, …) and U+0009
};

// The text without the blanks at either end; line breaks are no blanks and stay.
// A view into text: copy it before text goes away.
QStringView trimmedBlanks(QStringView text, Blanks blanks = Blanks::spacesAndTabs);

} // namespace quillmere
