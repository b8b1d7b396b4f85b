#pragma once

#include <QQuickPaintedItem>
#include <QString>

namespace quillmere {

// A swatch of the icon-style picker: the application's icon art in one style,
// with space around it for the selection ring, which shows when the swatch is
// the selected one. In QML: AppIconPicture { style: "aurora"; ringed: true }.
// Drawn afresh at the item's size, so the swatch is the very picture the
// application's icon shows. Proportions of a 62-point swatch: the picture 56
// points with 3 points around it, the ring a 2-point line inside the edge
// with corners of 14 points.
class AppIconPicture : public QQuickPaintedItem {
    Q_OBJECT
    // A style's word; an unknown word draws no picture.
    Q_PROPERTY(QString style READ style WRITE setStyle NOTIFY changed)
    Q_PROPERTY(bool ringed READ ringed WRITE setRinged NOTIFY changed)

public:
    explicit AppIconPicture(QQuickItem* parent = nullptr);

    QString style() const;
    void setStyle(const QString& style);
    bool ringed() const;
    void setRinged(bool ringed);

    void paint(QPainter* painter) override;
    // The same drawing into a square of `side` device-independent units.
    static void draw(QPainter& painter, const QString& style, bool ringed, qreal side);

signals:
    void changed();

private:
    QString m_style;
    bool m_ringed = false;
};

} // namespace quillmere
