/*
 * Shows the feedback form's QML in a window, hands the view model to it and makes the window its
 * owner.
 */
#include "FeedbackScreen.h"

#include "QmlContent.h"

namespace quillmere {

FeedbackScreen::FeedbackScreen(FeedbackViewModel* view, QWindow* parent)
    : QQuickView(parent)
    , m_view(view)
{
    view->setParent(this);
    loadQmlContent(*this, QStringLiteral("feedback"), view, QStringLiteral("qrc:/qml/FeedbackView.qml"),
                   "Feedback form");
}

} // namespace quillmere
