#pragma once

#include <QColor>
#include <QQuickPaintedItem>
#include <QString>

namespace quillmere {

// A system symbol in one colour, filling the item: the pictures of the
// popover's labels and buttons and of the widget's lines. In QML: SymbolIcon { symbol: "gearshape"; color: "gray" }.
// Painted rather than loaded as an image, so nothing of it outlives its window.
class SymbolItem : public QQuickPaintedItem {
    Q_OBJECT
    Q_PROPERTY(QString symbol READ symbol WRITE setSymbol NOTIFY changed)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY changed)

public:
    explicit SymbolItem(QQuickItem* parent = nullptr);

    QString symbol() const;
    void setSymbol(const QString& symbol);
    QColor color() const;
    void setColor(const QColor& color);

    void paint(QPainter* painter) override;

signals:
    void changed();

private:
    QString m_symbol;
    QColor m_color = Qt::black;
};

} // namespace quillmere
