#pragma once

#include <QString>

namespace quillmere {

// What a tile shows for a figure it does not have: the em dash U+2014.
inline const QString missingFigure = QStringLiteral("\u2014");

// One row of a popover tile: a title on the leading side, a value on the
// trailing side.
struct SectionRow {
    QString name; // which row: "charging", "power", "current" …
    QString title;
    QString value;
    // A figure with its unit reads left to right in both languages; a phrase
    // ("Not charging at 80%", "412 of 1,000") follows its language.
    bool figure = true;

    friend bool operator==(const SectionRow&, const SectionRow&) = default;
};

} // namespace quillmere
