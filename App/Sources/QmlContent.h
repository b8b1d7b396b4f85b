#pragma once

#include <QString>

class QObject;
class QQuickView;

namespace quillmere {

// Shows the view's QML in window: the window sized to the view's root item, on
// the window colour of the application's palette, with the view model as the
// context property `name`. Errors of the QML are logged, naming `what`.
void loadQmlContent(QQuickView& window, const QString& name, QObject* viewModel, const QString& source,
                    const char* what);

} // namespace quillmere
