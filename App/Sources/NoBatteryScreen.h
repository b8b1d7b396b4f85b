#pragma once

#include "NoBatteryView.h"

#include <QQuickView>

#include <memory>

namespace quillmere {

// The window a computer without a battery shows in place of the dashboard:
// NoBatteryView.qml over its view model, titled "Quillmere", as wide as the
// view and as tall as its content. Closing it ends the application, as the
// view's quit button does.
class NoBatteryScreen : public QQuickView {
    Q_OBJECT

public:
    // The view model becomes the window's child.
    explicit NoBatteryScreen(NoBatteryView* view, QWindow* parent = nullptr);

    NoBatteryView* view() const;

protected:
    bool event(QEvent* event) override;

private:
    NoBatteryView* m_view;
};

} // namespace quillmere
