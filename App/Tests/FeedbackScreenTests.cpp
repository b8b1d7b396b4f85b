/*
 * Renders the feedback form through its four send states in every language, saving a picture of
 * each, and checks the window in which the app's scenes host it. The fixture's FeedbackService
 * answers sends, and holding it keeps a request open so the form can be pictured while sending.
 * For each state, the test pumps events, grabs the window, and checks each named item for
 * visibility and drawn pixels, while tracking the window's height across states. The second test
 * finds the FeedbackScreen among the application's windows, cancels it, and sees the same window
 * return.
 */
#include "FeedbackFixture.h"
#include "QuickItems.h"
#include "ScreenPictures.h"

#include "FeedbackScreen.h"
#include "Scenes.h"

#include "TestSupport/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QKeyEvent>

#include <gtest/gtest.h>

using namespace quillmere;
using namespace quillmere::test;

namespace {
namespace QUILLMERE_UNIT_ID {

using State = FeedbackViewModel::SendState;

// Both events are delivered to the window before press returns, so their effect can be checked
// right after.
void press(QWindow& window, Qt::Key key)
{
    for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
        QKeyEvent event(type, key, Qt::NoModifier);
        QCoreApplication::sendEvent(&window, &event);
    }
}

// The form in its four states, in both languages: what each state shows and
// hides, the send button's title and whether it can be pressed, the layout
// mirrored in Arabic.
TEST(FeedbackScreen, RendersTheFourStatesInBothLanguagesToPictures)
{
    // The folder must exist, or every image.save below fails.
    ASSERT_TRUE(QDir().mkpath(screenshotFolder()));
    for (const Language language : allLanguages) {
        const QString word = rawWord(language);
        SCOPED_TRACE(word.toStdString());
        // A fresh service and model for each language, so no send or setting carries into the
        // next.
        FeedbackService service;
        ModelFixture fixture;
        const auto model = fixture.model();
        model->update([language](Settings& settings) { settings.language = language; });
        FeedbackScreen screen(new FeedbackViewModel(model.get(), service.sender()));
        FeedbackViewModel& form = *screen.view();
        ASSERT_NE(screen.rootObject(), nullptr);
        screen.show();
        // Grabbing the window needs it exposed first.
        ASSERT_TRUE(waitUntil([&screen] { return screen.isExposed(); }));
        QQuickItem* root = screen.rootObject();
        EXPECT_EQ(screen.width(), FeedbackViewModel::width);
        // Only Arabic lays the form out mirrored.
        EXPECT_EQ(root->property("mirrored").toBool(), language == Language::arabic);

        struct Shown { const char* name; bool shown; };
        // Waits 100 ms for layout, then saves feedback-<state>-<word>.png and checks that the
        // window is as tall as the root item. Every part expected shown must have more than 20
        // pixels differing from the window color, so a visible but blank part fails.
        const auto picture = [&](const char* state, std::initializer_list<Shown> parts) {
            SCOPED_TRACE(state);
            processEventsFor(std::chrono::milliseconds(100));
            const QImage image = screen.grabWindow();
            EXPECT_TRUE(image.save(screenshotFolder() + QStringLiteral("/feedback-") + QString::fromLatin1(state)
                                   + QLatin1Char('-') + word + QStringLiteral(".png")));
            EXPECT_EQ(screen.height(), int(root->height()));
            for (const Shown& part : parts) {
                EXPECT_EQ(isShown(root, part.name), part.shown) << part.name;
                if (part.shown) {
                    EXPECT_GT(drawnPixels(image, pixelArea(root, part.name, image.devicePixelRatio()), screen.color()),
                              20)
                        << part.name;
                }
            }
        };

        picture("editing", {{"title", true}, {"sub", true}, {"placeholder", true}, {"email", true},
                            {"diagnostics", true}, {"failure", false}, {"privacy", true}, {"send", true},
                            {"confirmation", false}});
        // With the message still empty, send is disabled.
        EXPECT_FALSE(findItem(root, "send")->property("enabled").toBool());
        // The send button trails: on the left in Arabic.
        EXPECT_EQ(pixelArea(root, "send", 1).center().x() < pixelArea(root, "title", 1).center().x(),
                  language == Language::arabic);

        // A long message scrolls inside the editor; the window keeps its height.
        const int editingHeight = screen.height();
        // Sixty lines overflow the editor.
        findItem(root, "message")->setProperty("text", QStringLiteral("line\n").repeated(60));
        processEventsFor(std::chrono::milliseconds(50));
        EXPECT_EQ(screen.height(), editingHeight);

        // While held, the service keeps the request open, so the form stays in sending for its
        // picture.
        service.hold();
        findItem(root, "message")->setProperty("text", QStringLiteral("Health shows 0% since the last update."));
        findItem(root, "email")->setProperty("text", QStringLiteral("me@example.org"));
        EXPECT_EQ(form.message(), QStringLiteral("Health shows 0% since the last update."));
        EXPECT_TRUE(findItem(root, "send")->property("enabled").toBool());
        // The button's clicked signal is emitted directly rather than with a mouse.
        QMetaObject::invokeMethod(findItem(root, "send"), "clicked");
        // The state is sending at once, before any answer.
        ASSERT_EQ(form.state(), State::sending);
        picture("sending", {{"placeholder", false}, {"failure", false}, {"send", true}, {"confirmation", false}});
        EXPECT_EQ(findItem(root, "send")->property("text").toString(), form.text()(QStringLiteral("feedback.sending")));
        EXPECT_FALSE(findItem(root, "send")->property("enabled").toBool());

        // The status is set before release, so the held request gets 500 and the send fails.
        service.status = 500;
        service.release();
        ASSERT_TRUE(waitUntil([&] { return form.state() == State::failed; }, std::chrono::seconds(30)));
        picture("failed", {{"form", true}, {"failure", true}, {"send", true}, {"confirmation", false}});
        EXPECT_EQ(findItem(root, "failure")->property("text").toString(), form.failureText());
        // The height of the failed form, compared once the form gives way to the confirmation.
        const int formHeight = screen.height();

        service.status = 200;
        // Return on the failed form sends again, and this time the service answers 200.
        press(screen, Qt::Key_Return);
        ASSERT_TRUE(waitUntil([&] { return form.state() == State::sent; }, std::chrono::seconds(30)));
        picture("sent", {{"form", false}, {"confirmation", true}, {"sentTitle", true}, {"sentText", true},
                         {"done", true}});
        EXPECT_LT(screen.height(), formHeight) << "the window is as tall as what it shows";
        EXPECT_EQ(findItem(root, "sentText")->property("text").toString(), form.text()(QStringLiteral("feedback.sent.body")));

        // In the sent state, Return takes the form back to editing with an empty message.
        press(screen, Qt::Key_Return);
        EXPECT_EQ(form.state(), State::editing) << "Return is the done button";
        EXPECT_TRUE(isShown(root, "placeholder"));
    }
}

TEST(FeedbackScreen, TheFeedbackWindowHoldsTheFormAndCancelClosesIt)
{
    ModelFixture fixture;
    const auto model = fixture.model();
    Scenes scenes(model.get(), false, true);
    // Opening feedback creates the feedback scene's window.
    model->openFeedback();
    QWidget* window = scenes.window(Scenes::Scene::feedback);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Report a Problem"));
    auto* form = window->findChild<QWidget*>(QStringLiteral("feedbackForm"));
    ASSERT_NE(form, nullptr);
    // The width settles after opening, hence the wait.
    EXPECT_TRUE(waitUntil([&] { return window->width() == FeedbackViewModel::width; }));
    EXPECT_TRUE(window->isVisible());

    FeedbackScreen* screen = nullptr;
    // The form's QML screen is a QWindow, so it is looked for among all the application's windows.
    for (QWindow* shown : QGuiApplication::allWindows()) {
        if (auto* found = qobject_cast<FeedbackScreen*>(shown))
            screen = found;
    }
    ASSERT_NE(screen, nullptr);
    // Cancel on the view model hides the hosting window before it returns.
    screen->view()->cancel();
    EXPECT_FALSE(window->isVisible()) << "cancel closes the window";
    // Opened again, it is the same form.
    model->openFeedback();
    EXPECT_EQ(scenes.window(Scenes::Scene::feedback), window);
    EXPECT_TRUE(window->isVisible());
}

} // namespace QUILLMERE_UNIT_ID
} // namespace
