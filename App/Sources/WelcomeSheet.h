#pragma once

#include "WelcomeViewModel.h"

#include <QDBusConnection>
#include <QQuickView>

namespace quillmere {

class AppModel;

// The welcome flow's window: WelcomeView.qml over its view model, as a sheet
// (window-modal) over the window it belongs to, as wide as the view and as
// tall as the page it shows. It hides itself once `welcomed` is set; closing
// it any other way dismisses the flow, which sets `welcomed` all the same.
// Main thread only.
class WelcomeSheet : public QQuickView {
    Q_OBJECT

public:
    // The view model becomes the window's child.
    explicit WelcomeSheet(WelcomeViewModel* view, QWindow* parent = nullptr);

    WelcomeViewModel* view() const { return m_view; }

    // What the flow reads and opens in the running application: the bundle's
    // agent, the desktop's notification service and the bundle's widget host
    // on the bus, and the desktop's settings pages.
    static WelcomeViewModel::Surroundings
    applicationSurroundings(const QDBusConnection& bus = QDBusConnection::sessionBus());

    // The dashboard's one call: while the model's `welcomed` is false, opens
    // the flow as a sheet over `over` (the sheet deletes itself once closed)
    // and returns it; otherwise returns none and opens nothing.
    static WelcomeSheet* presentIfNeeded(AppModel* model, QWindow* over,
                                         WelcomeViewModel::Surroundings surroundings = applicationSurroundings());

protected:
    bool event(QEvent* event) override;

private:
    void finish();

    WelcomeViewModel* m_view;
    bool m_finished = false;
};

} // namespace quillmere
