#pragma once

#include <QElapsedTimer>
#include <QPoint>
#include <QQuickView>

namespace quillmere {

// The tray item's popup: a frameless window that opens at the click point,
// inside the available area of the screen there, and closes when it loses
// the focus, on Escape, or when asked. Its content (qrc:/qml/PopoverContent.qml)
// is loaded at its own size and reads its view model as "popover". Made
// once and reused for every opening. Main thread only.
class PopoverWindow : public QQuickView {
    Q_OBJECT

public:
    PopoverWindow();

    // The content's view model, seen by the content as the context property
    // "popover"; the content loads once there is one.
    void setContentModel(QObject* model);

    // Opens at a point on the screen.
    void showAt(QPoint point);
    // Closes; nothing when closed. The content's close action.
    Q_INVOKABLE void performClose();
    bool isShown() const { return m_open; }
    // Whether the popup closed for losing the focus within the last moment:
    // the click on the tray item that took the focus away is then the one
    // that closed it, not one that opens it again.
    bool justClosedByFocusLoss() const;

    // Where a popup of size sized opens for a click at point, on a screen
    // whose available area is area: at the point, moved back inside the area.
    static QPoint placement(QPoint point, QSize size, QRect area);

signals:
    // After every close, whatever closed the popup.
    void closed();

protected:
    void hideEvent(QHideEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void followFocus();

    bool m_open = false;
    bool m_hadFocus = false;
    QElapsedTimer m_sinceFocusLoss;
};

} // namespace quillmere
