#pragma once

#include "FeedbackViewModel.h"

#include <QQuickView>

namespace quillmere {

// The feedback window's content: FeedbackView.qml over its view model, as
// wide as the form and as tall as what it shows.
class FeedbackScreen : public QQuickView {
    Q_OBJECT

public:
    // The view model becomes the window's child.
    explicit FeedbackScreen(FeedbackViewModel* view, QWindow* parent = nullptr);

    FeedbackViewModel* view() const { return m_view; }

private:
    FeedbackViewModel* m_view;
};

} // namespace quillmere
