#include "NoBatteryScreen.h"

#include "QuillmereCore/Logger.h"

#include <QGuiApplication>
#include <QIcon>
#include <QPalette>
#include <QQmlContext>
#include <QPainter>
#include <QQmlEngine>
#include <QQuickPaintedItem>

namespace quillmere {
namespace {

// The application's current icon (the one its windows and the task bar
// show), drawn at the item's size. Painted rather than loaded as an image, so
// nothing of it outlives the window in the scene graph's texture caches.
class ApplicationIcon : public QQuickPaintedItem {
public:
    using QQuickPaintedItem::QQuickPaintedItem;

    void paint(QPainter* painter) override
    {
        QGuiApplication::windowIcon().paint(painter, boundingRect().toAlignedRect());
    }
};

} // namespace

NoBatteryScreen::NoBatteryScreen(NoBatteryView* view, QWindow* parent)
    : QQuickView(parent)
    , m_view(view)
{
    view->setParent(this);
    setTitle(QStringLiteral("Quillmere"));
    setResizeMode(QQuickView::SizeViewToRootObject);
    setColor(QGuiApplication::palette().color(QPalette::Window));
    static const int registered = qmlRegisterType<ApplicationIcon>("Quillmere", 1, 0, "ApplicationIcon");
    Q_UNUSED(registered);
    rootContext()->setContextProperty(QStringLiteral("view"), view);
    setSource(QUrl(QStringLiteral("qrc:/qml/NoBatteryView.qml")));
    for (const QQmlError& error : errors())
        qCCritical(Logger::quillmere(LogCategory::app), "No-battery screen: %s", qUtf8Printable(error.toString()));
}

bool NoBatteryScreen::event(QEvent* event)
{
    if (event->type() == QEvent::Close)
        m_view->quit();
    return QQuickView::event(event);
}

NoBatteryView* NoBatteryScreen::view() const
{
    return m_view;
}

} // namespace quillmere
