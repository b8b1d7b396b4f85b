/*
 * A QML item that holds a symbol name and a colour and paints that symbol over its whole bounds
 * through SystemSymbol::draw.
 */
#include "Shared/SymbolItem.h"

#include "Shared/SystemSymbol.h"

namespace quillmere {

SymbolItem::SymbolItem(QQuickItem* parent)
    : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
    // The control around it takes the clicks.
    setAcceptedMouseButtons(Qt::NoButton);
}

QString SymbolItem::symbol() const
{
    return m_symbol;
}

void SymbolItem::setSymbol(const QString& symbol)
{
    // An equal value returns early, so a binding that reassigns it neither signals nor repaints.
    if (symbol == m_symbol)
        return;
    m_symbol = symbol;
    emit changed();
    update();
}

QColor SymbolItem::color() const
{
    return m_color;
}

void SymbolItem::setColor(const QColor& color)
{
    if (color == m_color)
        return;
    m_color = color;
    emit changed();
    update();
}

void SymbolItem::paint(QPainter* painter)
{
    // An empty name or a zero size paints nothing, so no missing-symbol warning is logged.
    if (!m_symbol.isEmpty() && width() > 0 && height() > 0)
        SystemSymbol::draw(*painter, m_symbol, boundingRect(), m_color);
}

} // namespace quillmere
