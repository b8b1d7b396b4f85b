#include "ModelFixture.h"

#include "DashboardCommands.h"
#include "DashboardNotices.h"
#include "DashboardPageServer.h"
#include "DashboardSchemeSource.h"
#include "DashboardWebView.h"
#include "DashboardWindow.h"

#include "TestSupport/TestSupport.h"

#include <QWindow>
#include <QGuiApplication>
#include <QLabel>
#include <QListWidget>
#include <QScreen>
#include <QShortcut>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace quillmere;
using namespace quillmere::test;

namespace {
namespace QUILLMERE_UNIT_ID {

namespace {

// A dashboard window in a top-level window as the scene list makes it, on a
// clock the test sets.
struct WindowFixture {
    WindowFixture()
    {
        model = fixture.model();
        commands = std::make_unique<DashboardCommands>(
            *model, nullptr, notices,
            DashboardCommands::Actions {[this] { ++opened; }, [] {}, [] {}, [] {}, [](const QUrl&) {}});
        top = std::make_unique<QWidget>();
        top->setObjectName(QStringLiteral("dashboard"));
        auto* layout = new QVBoxLayout(top.get());
        layout->setContentsMargins(0, 0, 0, 0);
        window = new DashboardWindow(*model, notices, *commands, {}, [this] { return now; }, top.get());
        layout->addWidget(window);
        top->resize(900, 700);
    }

    QListWidget& sidebar() const { return *window->findChild<QListWidget*>(QStringLiteral("sections")); }
    QString statusLine() const { return window->findChild<QLabel*>(QStringLiteral("status"))->text(); }

    ModelFixture fixture;
    std::unique_ptr<AppModel> model;
    DashboardNotices notices;
    std::unique_ptr<DashboardCommands> commands;
    std::unique_ptr<QWidget> top;
    DashboardWindow* window = nullptr;
    double now = 1'700'000'000;
    int opened = 0;
};

} // namespace

TEST(DashboardWindow, SidebarCarriesTheSnapshotsFiguresAndFollowsTheLanguage)
{
    WindowFixture f;
    f.top->show();
    for (int row = 0; row < f.sidebar().count(); ++row)
        EXPECT_TRUE(f.sidebar().item(row)->data(Qt::UserRole + 1).toString().isEmpty()) << row;

    WidgetSnapshot snapshot = snapshotAt(std::int64_t(f.now), 64);
    snapshot.current.health = 91;
    NightSummary night;
    night.drain = 7;
    snapshot.night = night;
    f.fixture.publish(*f.model, snapshot);
    const QStringList badges = {QStringLiteral("64%"), {}, QString(QChar(0x2212)) + QStringLiteral("7%"), {},
                                QStringLiteral("91%"), {}, {}};
    for (int row = 0; row < f.sidebar().count(); ++row)
        EXPECT_EQ(f.sidebar().item(row)->data(Qt::UserRole + 1).toString(), badges[row]) << row;
    EXPECT_EQ(f.sidebar().item(2)->text(), QStringLiteral("Sleep"));
    EXPECT_EQ(f.top->windowTitle(), QStringLiteral("Now"));
    EXPECT_EQ(f.top->layoutDirection(), Qt::LeftToRight);

    f.model->update([](Settings& s) { s.language = Language::arabic; });
    EXPECT_EQ(f.top->layoutDirection(), Qt::RightToLeft);
    EXPECT_EQ(f.window->layoutDirection(), Qt::RightToLeft);
    EXPECT_EQ(f.sidebar().item(2)->text(), QStringLiteral("النوم"));
    EXPECT_EQ(f.top->windowTitle(), QStringLiteral("الآن"));
    EXPECT_TRUE(f.statusLine().startsWith(QStringLiteral("مباشر \u00B7 ")));
}

// The menu's section command and the sidebar choose the same section; a
// selection of nothing keeps it.
TEST(DashboardWindow, SectionFollowsTheSidebarAndTheCommands)
{
    WindowFixture f;
    f.top->show();
    std::vector<DashboardSection> changes;
    QObject::connect(f.window, &DashboardWindow::sectionChanged, [&](DashboardSection s) { changes.push_back(s); });

    f.commands->action(DashboardSection::sleep)->trigger();
    EXPECT_EQ(f.opened, 1);
    EXPECT_EQ(f.window->section(), DashboardSection::sleep);
    EXPECT_EQ(f.sidebar().currentRow(), 2);
    EXPECT_EQ(f.top->windowTitle(), QStringLiteral("Sleep"));

    f.sidebar().setCurrentRow(5);
    EXPECT_EQ(f.window->section(), DashboardSection::background);
    f.sidebar().setCurrentRow(-1);
    EXPECT_EQ(f.window->section(), DashboardSection::background);
    // Choosing the section shown changes nothing.
    emit f.notices.showDashboardSection(DashboardSection::background);
    EXPECT_EQ(changes, (std::vector {DashboardSection::sleep, DashboardSection::background}));
}

// "Live" gives way to "Reading delayed" a second after the reading turned
// stale, with no new reading and nothing else redrawing the window.
TEST(DashboardWindow, StatusTurnsDelayedWithoutANewReading)
{
    WindowFixture f;
    f.top->show();
    EXPECT_EQ(f.statusLine(), QStringLiteral("Waiting for the first reading"));
    EXPECT_EQ(f.window->nextStatusRedraw(), std::nullopt);

    const auto ts = std::int64_t(f.now) - 149;
    WidgetSnapshot snapshot = snapshotAt(ts, 50);
    snapshot.staleAfter = 150;
    f.fixture.publish(*f.model, snapshot);
    EXPECT_TRUE(f.statusLine().startsWith(QStringLiteral("Live \u00B7 ")));
    ASSERT_EQ(f.window->nextStatusRedraw(), std::optional<double>(double(ts + 151)));

    // The window's own timer fires two seconds on; by then the clock has passed the limit.
    f.now = double(ts + 151);
    const int readings = f.model->readingCount();
    ASSERT_TRUE(waitUntil([&] { return f.statusLine().startsWith(QStringLiteral("Reading delayed \u00B7 ")); }));
    EXPECT_EQ(f.model->readingCount(), readings);
    EXPECT_EQ(f.window->nextStatusRedraw(), std::nullopt);
}

// The sheet opens over the window each time it is shown while the user has
// not been welcomed, never twice at once, and goes once they have been.
TEST(DashboardWindow, WelcomeSheetUntilWelcomedThenNeverAgain)
{
    WindowFixture f;
    std::vector<std::unique_ptr<QWindow>> sheets;
    std::vector<QWindow*> overs;
    f.window->setWelcomeSheet([&](AppModel& model, QWindow* over) {
        EXPECT_EQ(&model, f.model.get());
        overs.push_back(over);
        sheets.push_back(std::make_unique<QWindow>());
        sheets.back()->show();
        return sheets.back().get();
    });
    ASSERT_FALSE(f.model->settings().welcomed);
    f.top->show();
    ASSERT_EQ(sheets.size(), 1u);
    EXPECT_EQ(overs.front(), f.top->windowHandle());
    EXPECT_EQ(f.window->welcomeSheet(), sheets.front().get());

    // Shown again while the sheet is still there: no second sheet.
    f.top->hide();
    f.top->show();
    EXPECT_EQ(sheets.size(), 1u);

    // The flow closed without setting the flag (it failed to save): the next opening asks again.
    sheets.front().reset();
    f.top->close();
    f.top->show();
    ASSERT_EQ(sheets.size(), 2u);

    // Welcomed: the sheet closes, and no later opening shows one.
    f.model->update([](Settings& s) { s.welcomed = true; });
    EXPECT_FALSE(sheets.back()->isVisible());
    f.top->close();
    f.top->show();
    EXPECT_EQ(sheets.size(), 2u);
}

TEST(DashboardWindow, NoWelcomeSheetWithoutItsHookOrOnceWelcomed)
{
    {
        WindowFixture f;
        f.top->show();
        EXPECT_EQ(f.window->welcomeSheet(), nullptr);
    }
    WindowFixture f;
    f.model->update([](Settings& s) { s.welcomed = true; });
    int asked = 0;
    f.window->setWelcomeSheet([&](AppModel&, QWindow*) {
        ++asked;
        return nullptr;
    });
    f.top->show();
    EXPECT_EQ(asked, 0);
}

TEST(DashboardWindow, FillsItsScreensAvailableArea)
{
    WindowFixture f;
    f.top->resize(700, 500);
    f.top->move(120, 90);
    f.top->show();
    const QRect available = f.top->screen()->availableGeometry();
    // The off-screen display is small: the window keeps at least the height its content needs.
    ASSERT_TRUE(waitUntil([&] {
        const QRect frame = f.top->frameGeometry();
        return frame.topLeft() == available.topLeft() && frame.width() == available.width()
            && frame.height() >= available.height();
    })) << f.top->frameGeometry().x() << "," << f.top->frameGeometry().y() << " " << f.top->frameGeometry().width();
}

// Ctrl+0 is the command that opens the dashboard, also while the page has
// the focus; the page's zoom keys are the others.
TEST(DashboardWindow, CtrlZeroOpensTheDashboardRatherThanResettingTheZoom)
{
    pagetest::prepareEngine();
    struct Content final : DashboardSchemeSource {
        struct NoIcons final : AppIconSource {
            QByteArray iconForPath(const QString&) override { return {}; }
            QByteArray iconForName(const QString&) override { return {}; }
        } icons_;
        std::shared_ptr<const DashboardPages> built = std::make_shared<DashboardPages>(
            DashboardPages {"<!DOCTYPE html><html><body><p>page</p></body></html>", {}, {}});
        std::optional<QString> assets() const override { return std::nullopt; }
        std::shared_ptr<const DashboardPages> pages() const override { return built; }
        AppIconSource& icons() override { return icons_; }
    };
    WindowFixture f;
    auto* view = new DashboardWebView(std::make_shared<Content>(), {}, f.top.get());
    f.top->layout()->addWidget(view);
    bool loaded = false;
    QObject::connect(view, &DashboardWebView::pageLoaded, [&] { loaded = true; });
    f.top->show();
    f.top->activateWindow();
    ASSERT_TRUE(waitUntil([&] { return loaded && view->focusProxy(); }, std::chrono::seconds(30)));
    view->setFocus();
    QWidget* input = view->focusProxy();

    QTest::keyClick(input, Qt::Key_Equal, Qt::ControlModifier);
    EXPECT_GT(view->zoomFactor(), 1.0);
    const qreal zoomed = view->zoomFactor();
    QTest::keyClick(input, Qt::Key_0, Qt::ControlModifier);
    EXPECT_EQ(f.opened, 1);
    EXPECT_DOUBLE_EQ(view->zoomFactor(), zoomed);
    QTest::keyClick(input, Qt::Key_Minus, Qt::ControlModifier);
    EXPECT_LT(view->zoomFactor(), zoomed);

    // No other shortcut in the window claims Ctrl+0, which would make it ambiguous.
    int claims = 0;
    for (const QAction* action : f.top->findChildren<QAction*>() + f.commands->findChildren<QAction*>())
        claims += action->shortcuts().contains(QKeySequence(Qt::CTRL | Qt::Key_0));
    for (const QShortcut* shortcut : f.top->findChildren<QShortcut*>())
        claims += shortcut->keys().contains(QKeySequence(Qt::CTRL | Qt::Key_0));
    EXPECT_EQ(claims, 1);
}

} // namespace QUILLMERE_UNIT_ID
} // namespace
