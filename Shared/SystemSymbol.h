#pragma once

#include <QColor>
#include <QRectF>
#include <QSizeF>
#include <QString>

class QPainter;

namespace quillmere::SystemSymbol {

// Where a symbol's picture lives among the resources of the programs that
// show it: ":/qml/symbols/<name>.svg" (QML reads it as "qrc:/qml/symbols/…").
QString resourcePath(const QString& name);

// The part of `box` the symbol takes: its picture's proportions kept, centred.
QRectF fitted(const QSizeF& symbol, const QRectF& box);

// Draws the symbol in one colour (its picture's own colours give only the
// shape), proportions kept and centred in `box`, at the resolution the
// painter's device has. False, with a warning in the log, when there is no
// such symbol.
bool draw(QPainter& painter, const QString& name, const QRectF& box, const QColor& color);

} // namespace quillmere::SystemSymbol
