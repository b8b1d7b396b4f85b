/*
 * Builds the no-battery window around its view model. The window becomes the model's parent and
 * loads NoBatteryView.qml with the model under the name "view".
 */
#include "NoBatteryScreen.h"

#include "ApplicationIconItem.h"
#include "QmlContent.h"

namespace quillmere {

NoBatteryScreen::NoBatteryScreen(NoBatteryView* view, QWindow* parent)
    : QQuickView(parent)
    , m_view(view)
{
    view->setParent(this);
    setTitle(QStringLiteral("Quillmere"));
    ApplicationIconItem::registerType();
    loadQmlContent(*this, QStringLiteral("view"), view, QStringLiteral("qrc:/qml/NoBatteryView.qml"),
                   "No-battery screen");
}

bool NoBatteryScreen::event(QEvent* event)
{
    // Quit is asked first; the close event then still goes on to QQuickView.
    if (event->type() == QEvent::Close)
        m_view->quit();
    return QQuickView::event(event);
}

NoBatteryView* NoBatteryScreen::view() const
{
    return m_view;
}

} // namespace quillmere
