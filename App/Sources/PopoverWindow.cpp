#include "PopoverWindow.h"
#include "AppLog.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QPalette>
#include <QQmlContext>
#include <QScreen>

#include <algorithm>

namespace quillmere {
namespace {

// A click on the tray item first takes the focus from the popup, then
// arrives; well within this many milliseconds on any desktop.
constexpr qint64 focusLossClickWindow = 400;

} // namespace

PopoverWindow::PopoverWindow()
{
    setFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setTitle(QStringLiteral("Quillmere"));
    setResizeMode(QQuickView::SizeViewToRootObject);
    setColor(QGuiApplication::palette().color(QPalette::Window));
    rootContext()->setContextProperty(QStringLiteral("popover"), nullptr);
    rootContext()->setContextProperty(QStringLiteral("popup"), this);
    setSource(QUrl(QStringLiteral("qrc:/qml/Popover.qml")));
    for (const QQmlError& error : errors())
        qCCritical(appLog(), "Popup: %s", qUtf8Printable(error.toString()));
    connect(this, &QWindow::activeChanged, this, &PopoverWindow::followFocus);
}

void PopoverWindow::setContentModel(QObject* model)
{
    rootContext()->setContextProperty(QStringLiteral("popover"), model);
}

void PopoverWindow::showAt(QPoint point)
{
    const QScreen* screen = QGuiApplication::screenAt(point);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (screen)
        setPosition(placement(point, size(), screen->availableGeometry()));
    m_open = true;
    m_hadFocus = false;
    show();
    raise();
    requestActivate();
}

void PopoverWindow::performClose()
{
    if (isVisible())
        hide();
}

bool PopoverWindow::justClosedByFocusLoss() const
{
    return m_sinceFocusLoss.isValid() && !m_sinceFocusLoss.hasExpired(focusLossClickWindow);
}

QPoint PopoverWindow::placement(QPoint point, QSize size, QRect area)
{
    // A popup wider or taller than the area keeps its top-left corner inside.
    const int x = std::max(area.left(), std::min(point.x(), area.right() + 1 - size.width()));
    const int y = std::max(area.top(), std::min(point.y(), area.bottom() + 1 - size.height()));
    return {x, y};
}

void PopoverWindow::hideEvent(QHideEvent* event)
{
    QQuickView::hideEvent(event);
    if (!m_open)
        return;
    m_open = false;
    emit closed();
}

void PopoverWindow::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        performClose();
        return;
    }
    QQuickView::keyPressEvent(event);
}

void PopoverWindow::followFocus()
{
    if (isActive()) {
        m_hadFocus = true;
        return;
    }
    // Only a popup that had the focus can lose it; one the desktop never
    // focused stays until it is closed otherwise.
    if (m_open && m_hadFocus) {
        m_sinceFocusLoss.start();
        performClose();
    }
}

} // namespace quillmere
