/*
 * Loads a QML file into a view sized to its root item, exposing the view model and logging any
 * load errors.
 */
#include "QmlContent.h"

#include "AppLog.h"

#include <QGuiApplication>
#include <QPalette>
#include <QQmlContext>
#include <QQuickView>

namespace quillmere {

void loadQmlContent(QQuickView& window, const QString& name, QObject* viewModel, const QString& source,
                    const char* what)
{
    window.setResizeMode(QQuickView::SizeViewToRootObject);
    window.setColor(QGuiApplication::palette().color(QPalette::Window));
    // Set before setSource, so the QML's first bindings already find the view model under this
    // name.
    window.rootContext()->setContextProperty(name, viewModel);
    window.setSource(QUrl(source));
    for (const QQmlError& error : window.errors())
        qCCritical(appLog(), "%s: %s", what, qUtf8Printable(error.toString()));
}

} // namespace quillmere
