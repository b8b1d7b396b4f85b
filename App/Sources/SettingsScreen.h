#pragma once

#include "SettingsView.h"

#include <QQuickView>
#include <QWidget>

namespace quillmere {

// SettingsView.qml over its view model, as wide as the view and as tall as
// the selected page, titled with the selected tab. Each time it is shown the
// selected page reads again what the system owns. Main thread only.
class SettingsScreen : public QQuickView {
    Q_OBJECT

public:
    // The view model becomes the screen's child.
    explicit SettingsScreen(SettingsView* view, QWindow* parent = nullptr);

    SettingsView* view() const { return m_view; }

private:
    SettingsView* m_view;
};

// The settings window among the application's windows: the screen inside,
// the window sized to it and titled as it is. The screen is shown and hidden
// with the window, so it reads the system's state at every showing.
class SettingsWindow : public QWidget {
    Q_OBJECT

public:
    // The screen becomes the window's.
    explicit SettingsWindow(SettingsScreen* screen, QWidget* parent = nullptr);

    SettingsScreen* screen() const { return m_screen; }

private:
    void followScreen();

    SettingsScreen* m_screen;
};

} // namespace quillmere
