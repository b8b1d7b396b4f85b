/*
 * Checks that WidgetShareSurface knows when its view sits in a shown window and what its bounds
 * are, and that chooseSaveLocation opens a window-modal save dialog inside that window whose
 * answer reaches the callback. The helper openDialog runs the event loop until the dialog shows,
 * and each case then accepts or rejects it and compares the reported location.
 */
#include "WidgetShareSurface.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLineEdit>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace quillmere;

namespace {
namespace QUILLMERE_UNIT_ID {

namespace {

QFileDialog* openDialog(QWidget& window)
{
    QElapsedTimer clock;
    clock.start();
    // Polls in slices of 10 ms for up to five seconds, because the dialog can appear only after
    // pending events run; gives null if it never shows.
    while (clock.elapsed() < 5000) {
        QApplication::processEvents(QEventLoop::AllEvents, 10);
        if (auto* dialog = window.findChild<QFileDialog*>(); dialog && dialog->isVisible())
            return dialog;
    }
    return nullptr;
}

} // namespace

TEST(WidgetShareSurface, SaveDialogIsASheetOfTheViewsWindow)
{
    QTemporaryDir dir;
    QWidget window;
    auto* view = new QWidget(&window);
    view->resize(300, 200);
    WidgetShareSurface surface(view);
    EXPECT_FALSE(surface.inWindow());
    window.show();
    EXPECT_TRUE(surface.inWindow());
    EXPECT_EQ(surface.bounds(), QRectF(0, 0, 300, 200));

    struct Case {
        const char* name;
        bool accept;
        std::optional<QString> chosen;
    };
    const Case cases[] = {
        {"confirmed", true, dir.filePath("Day- 12-05.png")},
        {"cancelled", false, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The outer optional tells a callback never called apart from one called with no location.
        std::optional<std::optional<QString>> answer;
        surface.chooseSaveLocation(dir.filePath("Day- 12-05.png"),
                                   [&](std::optional<QString> location) { answer = location; });
        QFileDialog* dialog = openDialog(window);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
        EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
        // As the dialog's own buttons do.
        QMetaObject::invokeMethod(dialog, c.accept ? "accept" : "reject");
        // Lets the dialog's close reach the callback before the answer is checked.
        QApplication::processEvents();
        ASSERT_TRUE(answer.has_value());
        EXPECT_EQ(*answer, c.chosen);
    }
}
} // namespace QUILLMERE_UNIT_ID
} // namespace
