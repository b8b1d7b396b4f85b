#include "QuillmereCore/Graphemes.h"

#include <QTextBoundaryFinder>

namespace quillmere::Graphemes {

QString first(const QString& text, int count)
{
    // No character is shorter than one code unit: a text this short is whole.
    if (text.size() <= count)
        return text;
    QTextBoundaryFinder boundaries(QTextBoundaryFinder::Grapheme, text);
    qsizetype end = 0;
    for (int taken = 0; taken < count; ++taken) {
        const qsizetype next = boundaries.toNextBoundary();
        if (next < 0)
            break;
        end = next;
    }
    return text.left(end);
}

} // namespace quillmere::Graphemes
