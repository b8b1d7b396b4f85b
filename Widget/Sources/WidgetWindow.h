#pragma once

#include "BatteryWidgetView.h"

#include <QImage>
#include <QPoint>
#include <QQuickView>

#include <optional>

namespace quillmere {

// One placed widget on the desktop: a frameless, rounded window that stays
// below the other windows and out of the taskbar, showing BatteryWidget.qml
// over its view model at the family's size. Dragging moves it; its context
// menu switches the size or removes it.
class WidgetWindow : public QQuickView {
    Q_OBJECT

public:
    // The view model must outlive the window.
    explicit WidgetWindow(BatteryWidgetView* view, QWindow* parent = nullptr);

    BatteryWidgetView* view() const { return m_view; }
    // Sets the view's family and the window's size with it.
    void setFamily(WidgetFamily family);
    // What the window shows now, drawn off screen as well as on it.
    QImage picture();

signals:
    void familyChosen(WidgetFamily family);
    void removeRequested();
    // The user dragged the window to a new place.
    void moved(QPoint position);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void showMenu(const QPoint& globalPosition);

    BatteryWidgetView* m_view;
    // Where the press grabbed the window, while it is dragged by hand.
    std::optional<QPoint> m_grab;
};

} // namespace quillmere
