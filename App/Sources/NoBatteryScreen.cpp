#include "NoBatteryScreen.h"

#include "QuillmereCore/Logger.h"

#include <QGuiApplication>
#include <QIcon>
#include <QPalette>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickImageProvider>

namespace quillmere {
namespace {

// The application's current icon (the one its windows and the task bar show),
// for the views: "image://application-icon/current".
class ApplicationIconProvider : public QQuickImageProvider {
public:
    ApplicationIconProvider()
        : QQuickImageProvider(QQuickImageProvider::Pixmap)
    {
    }

    QPixmap requestPixmap(const QString&, QSize* size, const QSize& requestedSize) override
    {
        const QSize wanted = requestedSize.isValid() ? requestedSize : QSize(NoBatteryView::iconSize, NoBatteryView::iconSize);
        const QPixmap icon = QGuiApplication::windowIcon().pixmap(wanted);
        if (size)
            *size = icon.size();
        return icon;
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
    engine()->addImageProvider(QStringLiteral("application-icon"), new ApplicationIconProvider);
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
