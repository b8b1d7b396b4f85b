#pragma once

#include "QuillmereCore/Settings.h"

#include <QIconEngine>

namespace quillmere {

// An icon that draws the application's art of one style at whatever size is
// asked of it, so every window, task bar and launcher size is sharp.
class AppIconEngine final : public QIconEngine {
public:
    explicit AppIconEngine(AppIconStyle style);

    AppIconStyle style() const { return m_style; }

    // The art is square: drawn as large as fits, centred in `rect`.
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override;
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override;
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override;
    QString key() const override;
    QIconEngine* clone() const override;
    bool isNull() override;

private:
    AppIconStyle m_style;
};

} // namespace quillmere
