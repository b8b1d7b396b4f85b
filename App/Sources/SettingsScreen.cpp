/*
 * Hosts SettingsView.qml in a Quick view sized by its root item, then wraps that view in a widget
 * window that copies its title and fixes its own size to the root item's. The view model reaches
 * QML as the context property "settings", and each showing of the Quick view asks the model to let
 * the selected page reread system state.
 */
#include "SettingsScreen.h"

#include "AppLog.h"

#include <QGuiApplication>
#include <QPalette>
#include <QQmlContext>
#include <QQuickItem>
#include <QVBoxLayout>

#include <cmath>

namespace quillmere {

SettingsScreen::SettingsScreen(SettingsView* view, QWindow* parent)
    : QQuickView(parent)
    , m_view(view)
{
    // Parented to the screen, the view model is deleted with it.
    view->setParent(this);
    setResizeMode(QQuickView::SizeViewToRootObject);
    setColor(QGuiApplication::palette().color(QPalette::Window));
    setTitle(view->title());
    connect(view, &SettingsView::changed, this, [this] { setTitle(m_view->title()); });
    // Once for every showing, however often the window is told to show.
    connect(this, &QWindow::visibleChanged, this, [this](bool visible) {
        if (visible)
            m_view->appeared();
    });
    rootContext()->setContextProperty(QStringLiteral("settings"), view);
    // The context property is set first so the QML's bindings find "settings" while loading.
    setSource(QUrl(QStringLiteral("qrc:/qml/SettingsView.qml")));
    for (const QQmlError& error : errors())
        qCCritical(appLog(), "Settings window: %s", qUtf8Printable(error.toString()));
}


SettingsWindow::SettingsWindow(SettingsScreen* screen, QWidget* parent)
    : QWidget(parent)
    , m_screen(screen)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    QWidget* container = QWidget::createWindowContainer(screen, this);
    container->setObjectName(QStringLiteral("settingsScreen"));
    layout->addWidget(container);
    followScreen();
    connect(screen, &QWindow::widthChanged, this, &SettingsWindow::followScreen);
    connect(screen, &QWindow::heightChanged, this, &SettingsWindow::followScreen);
    connect(screen, &QWindow::windowTitleChanged, this, &QWidget::setWindowTitle);
}

void SettingsWindow::followScreen()
{
    // The window's height follows the selected page.
    setWindowTitle(m_screen->title());
    // Before the QML loads there is no root item and the size is left alone; a root 500.4 wide
    // gives a window 501 wide.
    if (const QQuickItem* root = m_screen->rootObject())
        setFixedSize(int(std::ceil(root->width())), int(std::ceil(root->height())));
}

} // namespace quillmere
