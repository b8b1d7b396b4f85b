#include "WidgetWindow.h"

#include "QuillmereWidget.h"

#include <QMenu>
#include <QMouseEvent>
#include <QQmlContext>
#include <QQuickItem>
#include <QSurfaceFormat>

namespace quillmere {

WidgetWindow::WidgetWindow(BatteryWidgetView* view, QWindow* parent)
    : QQuickView(parent)
    , m_view(view)
{
    // On the desktop, beneath the windows the user works in, and no task of its own.
    setFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnBottomHint | Qt::Tool | Qt::NoDropShadowWindowHint);
    setTitle(QuillmereWidget::displayName);
    // The rounded corners show the desktop through.
    QSurfaceFormat surface = format();
    surface.setAlphaBufferSize(8);
    setFormat(surface);
    setColor(Qt::transparent);
    setResizeMode(QQuickView::SizeRootObjectToView);
    rootContext()->setContextProperty(QStringLiteral("widget"), view);
    setSource(QUrl(QStringLiteral("qrc:/qml/BatteryWidget.qml")));
    setFamily(view->family());
}

void WidgetWindow::setFamily(WidgetFamily family)
{
    m_view->setFamily(family);
    const QSize size = widgetSize(family);
    setMinimumSize(size);
    setMaximumSize(size);
    resize(size);
    // The view sizes its root only once the window system confirms the size,
    // which an off-screen window may never do.
    if (QQuickItem* root = rootObject())
        root->setSize(size);
}

QImage WidgetWindow::picture()
{
    return grabWindow();
}

void WidgetWindow::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton) {
        showMenu(event->globalPosition().toPoint());
        event->accept();
        return;
    }
    if (event->button() == Qt::LeftButton) {
        // The window manager moves it where it can; elsewhere it follows by hand.
        if (!startSystemMove())
            m_grab = event->position().toPoint();
        event->accept();
        return;
    }
    QQuickView::mousePressEvent(event);
}

void WidgetWindow::mouseMoveEvent(QMouseEvent* event)
{
    if (m_grab) {
        setPosition(event->globalPosition().toPoint() - *m_grab);
        event->accept();
        return;
    }
    QQuickView::mouseMoveEvent(event);
}

void WidgetWindow::mouseReleaseEvent(QMouseEvent* event)
{
    // A system move ends without a release here; the host follows the
    // window's position instead.
    if (m_grab && event->button() == Qt::LeftButton) {
        m_grab.reset();
        emit moved(position());
        event->accept();
        return;
    }
    QQuickView::mouseReleaseEvent(event);
}

void WidgetWindow::showMenu(const QPoint& globalPosition)
{
    QMenu menu;
    QAction* small = menu.addAction(QStringLiteral("Small"));
    QAction* medium = menu.addAction(QStringLiteral("Medium"));
    for (QAction* size : {small, medium})
        size->setCheckable(true);
    small->setChecked(m_view->family() == WidgetFamily::systemSmall);
    medium->setChecked(m_view->family() == WidgetFamily::systemMedium);
    menu.addSeparator();
    QAction* remove = menu.addAction(QStringLiteral("Remove Widget"));
    const QAction* chosen = menu.exec(globalPosition);
    if (chosen == small)
        emit familyChosen(WidgetFamily::systemSmall);
    else if (chosen == medium)
        emit familyChosen(WidgetFamily::systemMedium);
    else if (chosen == remove)
        emit removeRequested();
}

} // namespace quillmere
