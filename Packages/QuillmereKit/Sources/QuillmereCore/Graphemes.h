#pragma once

#include <QString>

namespace quillmere {

// Texts measured as the user sees them: an accented letter written with a
// combining mark, or an emoji of several code points, is one character.
namespace Graphemes {

// The first count user-perceived characters of text (all of it when it has
// fewer), so that a cut never splits a character.
QString first(const QString& text, int count);

} // namespace Graphemes
} // namespace quillmere
