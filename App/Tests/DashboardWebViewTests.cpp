// The dashboard's web view in the real engine, off screen, on a small
// fixture page served through the application's own scheme.

#include "DashboardNavigation.h"
#include "DashboardPageServer.h"
#include "DashboardSchemeHandler.h"
#include "DashboardSchemeSource.h"
#include "DashboardWebView.h"

#include "TestSupport/TestSupport.h"

#include <QMouseEvent>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QWebEngineProfile>

#include <gtest/gtest.h>

#include <csignal>
#include <memory>

using namespace quillmere;
using namespace quillmere::test;

namespace {
namespace QUILLMERE_UNIT_ID {

namespace {

// Answers every icon request with empty bytes, so the fixture page is served without any app
// pictures.
class GreyIcons final : public AppIconSource {
public:
    QByteArray iconForPath(const QString&) override { return {}; }
    QByteArray iconForName(const QString&) override { return {}; }
};

// Serves the fixture page from memory, with no asset folder, the pages held in current, and the
// empty icons above. open() writes the page into current before the view exists.
class FixtureContent final : public DashboardSchemeSource {
public:
    std::optional<QString> assets() const override { return std::nullopt; }
    std::shared_ptr<const DashboardPages> pages() const override { return current; }
    AppIconSource& icons() override { return pictures; }

    std::shared_ptr<DashboardPages> current = std::make_shared<DashboardPages>();
    GreyIcons pictures;
};

// Links of every kind, each a block big enough to click in.
const char* const fixturePage = R"(<!DOCTYPE html><html><head><meta charset="utf-8"><style>
a { display: block; width: 300px; height: 40px; }</style></head><body>
<a id="secure" href="https://example.org/guide">secure</a>
<a id="plain" href="http://example.org/">plain</a>
<a id="mail" href="mailto:someone@example.org">mail</a>
<a id="ftp" href="ftp://example.org/file">ftp</a>
<a id="inside" href="quillmere://app/battery-dashboard.html#again">inside</a>
<a id="window" target="_blank" href="https://example.org/new">new window</a>
<script>window.loads = (window.loads || 0) + 1;</script>
</body></html>)";

// Holds the user's answer until the test gives it.
class HeldPrintDialog final : public PrintDialog {
public:
    // Keeps the reply callback instead of answering, so the test decides when the dialog closes
    // and with what answer. It also keeps the printer so the test can point its output at a file.
    void ask(QPrinter& printer, QWidget*, std::function<void(bool)> done) override
    {
        ++asked;
        lastPrinter = &printer;
        pending = std::move(done);
    }
    int asked = 0;
    QPrinter* lastPrinter = nullptr;
    std::function<void(bool)> pending;
};

class DashboardWebViewTest : public ::testing::Test {
protected:
    // Prepares the web engine once for the whole suite, before any view is built.
    static void SetUpTestSuite() { pagetest::prepareEngine(); }

    // Builds the window around a new view and waits for its first page load. The first reload
    // delay defaults to the production value; the crash test passes 50 ms so its reloads come
    // quickly.
    void open(int firstReloadDelay = RendererRestarts::firstDelayMilliseconds)
    {
        content->current->html = fixturePage;
        window = std::make_unique<QWidget>();
        window->resize(800, 600);
        auto* layout = new QVBoxLayout(window.get());
        auto dialog = std::make_unique<HeldPrintDialog>();
        printDialog = dialog.get();
        DashboardWebView::Options options;
        options.printDialog = std::move(dialog);
        // Records outside openings instead of handing them to the system.
        options.openOutside = [this](const QUrl& url) { openedOutside.append(url); };
        options.firstReloadDelayMilliseconds = firstReloadDelay;
        // The view reads the test's now, so tests move time by hand.
        options.clock = [this] { return now; };
        view = new DashboardWebView(content, std::move(options), window.get());
        layout->addWidget(view);
        QObject::connect(view, &DashboardWebView::pageLoaded, [this] { ++loaded; });
        QObject::connect(view, &DashboardWebView::pageLost, [this] { ++lost; });
        QObject::connect(view, &DashboardWebView::failed, [this](const QString& text) { failure = text; });
        window->show();
        // Waits for exactly one load; later reloads or navigations raise loaded past 1.
        ASSERT_TRUE(waitUntil([this] { return loaded == 1; }, std::chrono::seconds(30)));
    }

    // The view is a child of the window, so resetting the window deletes it too.
    void TearDown() override { window.reset(); }

    QVariant js(const QString& script) { return pagetest::evaluate(view->dashboardPage(), script); }

    // A real click in the middle of the element, as the user's mouse gives it.
    void click(const QString& id)
    {
        // Centre of the element in page pixels; a 300 by 40 block at (0, 0) gives [150, 20].
        const QVariantList box =
            js(QStringLiteral("(() => { const r = document.getElementById('%1').getBoundingClientRect();"
                              " return [r.left + r.width / 2, r.top + r.height / 2]; })()")
                   .arg(id))
                .toList();
        ASSERT_EQ(box.size(), 2);
        // The view's focus proxy is the widget that takes its mouse input. Page pixels are used as
        // its coordinates, which match while the page is unzoomed and unscrolled.
        QWidget* input = view->focusProxy();
        ASSERT_NE(input, nullptr);
        const QPointF at(box[0].toDouble(), box[1].toDouble());
        QMouseEvent press(QEvent::MouseButtonPress, at, input->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QMouseEvent release(QEvent::MouseButtonRelease, at, input->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        // Press and release are delivered in order, making one left click.
        QCoreApplication::sendEvent(input, &press);
        QCoreApplication::sendEvent(input, &release);
    }

    std::shared_ptr<FixtureContent> content = std::make_shared<FixtureContent>();
    std::unique_ptr<QWidget> window;
    DashboardWebView* view = nullptr;
    HeldPrintDialog* printDialog = nullptr;
    QList<QUrl> openedOutside;
    int loaded = 0;
    int lost = 0;
    std::optional<QString> failure;
    // Seconds on the view's clock; only the crash test moves it.
    double now = 1'700'000'000;
};

} // namespace

// Tests the decision alone, without an engine. The own scheme in any letter case and about:blank
// load, but about:srcdoc does not. https and mailto go outside only when the user clicked and are
// blocked otherwise. http, file, javascript, data and ftp are blocked even when clicked, and an
// empty or relative URL is cancelled.
TEST(DashboardNavigation, AllowsOnlyItsOwnPagesAndOpensClickedSecureLinksOutside)
{
    using D = DashboardNavigation::Decision;
    struct Case {
        const char* url;
        bool linkActivated;
        D decision;
    };
    const Case cases[] = {
        {"quillmere://app/battery-dashboard.html", false, D::allow},
        {"QUILLMERE://app/battery-dashboard.html", false, D::allow},
        {"Quillmere://app/daily-history/2024-05-01.js", true, D::allow},
        {"about:blank", false, D::allow},
        {"about:srcdoc", false, D::block},
        {"https://example.org/guide", true, D::openOutside},
        {"HTTPS://example.org/guide", true, D::openOutside},
        {"https://example.org/guide", false, D::block},
        {"mailto:someone@example.org", true, D::openOutside},
        {"mailto:someone@example.org", false, D::block},
        {"http://example.org/", true, D::block},
        {"file:///etc/passwd", true, D::block},
        {"javascript:alert(1)", true, D::block},
        {"data:text/html,<p>hi</p>", true, D::block},
        {"ftp://example.org/file", true, D::block},
        {"", true, D::cancel},
        {"battery-dashboard.html", true, D::cancel},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.url << (c.linkActivated ? " clicked" : " by script"));
        EXPECT_EQ(DashboardNavigation::decide(QUrl(QString::fromUtf8(c.url)), c.linkActivated), c.decision);
    }
}

// Real clicks on the fixture page: https, mailto and _blank links reach openOutside once each,
// http and ftp links do nothing, and the page never moves.
TEST_F(DashboardWebViewTest, ClickedSecureAndMailLinksOpenOutsideAndThePageStays)
{
    open();
    const QUrl start = view->dashboardPage().url();
    struct Case {
        const char* id;
        std::optional<const char*> opened;
    };
    const Case cases[] = {
        {"secure", "https://example.org/guide"},
        {"plain", std::nullopt},
        {"mail", "mailto:someone@example.org"},
        {"ftp", std::nullopt},
        {"window", "https://example.org/new"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        // Cleared per case so each check sees only the URL this click opened.
        openedOutside.clear();
        click(QString::fromUtf8(c.id));
        if (c.opened) {
            ASSERT_TRUE(waitUntil([this] { return !openedOutside.isEmpty(); }));
            EXPECT_EQ(openedOutside, QList<QUrl> {QUrl(QString::fromUtf8(*c.opened))});
        } else {
            // Nothing to wait for here, so events run for 600 ms to give an unwanted opening time
            // to show up.
            processEventsFor(std::chrono::milliseconds(600));
            EXPECT_TRUE(openedOutside.isEmpty());
        }
        EXPECT_EQ(view->dashboardPage().url(), start);
        // Still one load, so the page neither navigated nor reloaded, not even to itself.
        EXPECT_EQ(js(QStringLiteral("window.loads")).toInt(), 1);
    }
}

// Navigations and popups started by script, including a script-made click on the secure link, open
// nothing outside and leave the page where it is.
TEST_F(DashboardWebViewTest, ScriptsCannotLeaveThePageOrOpenWindows)
{
    open();
    const QUrl start = view->dashboardPage().url();
    const QString scripts[] = {
        QStringLiteral("document.getElementById('secure').click()"),
        QStringLiteral("location.href = 'https://example.org/elsewhere'"),
        QStringLiteral("window.open('https://example.org/popup')"),
        QStringLiteral("location.href = 'mailto:someone@example.org'"),
        QStringLiteral("location.href = 'file:///etc/hostname'"),
    };
    for (const QString& script : scripts) {
        SCOPED_TRACE(script.toStdString());
        js(script);
        // Runs events long enough for a navigation or popup to be acted on before checking.
        processEventsFor(std::chrono::milliseconds(600));
        EXPECT_TRUE(openedOutside.isEmpty());
        EXPECT_EQ(view->dashboardPage().url(), start);
        EXPECT_EQ(js(QStringLiteral("window.loads")).toInt(), 1);
    }
    // Its own scheme, in any letter case, loads.
    js(QStringLiteral("location.href = 'QUILLMERE://app/battery-dashboard.html?again'"));
    // A navigation to the page's own scheme is a real load, so loaded reaches 2 and the URL
    // carries the new query.
    ASSERT_TRUE(waitUntil([this] { return loaded == 2; }, std::chrono::seconds(15)));
    EXPECT_EQ(view->dashboardPage().url().query(), QStringLiteral("again"));
}

TEST_F(DashboardWebViewTest, IsOffTheRecordAndDrawsNoBackground)
{
    open();
    // The profile keeps no browsing data on disk.
    EXPECT_TRUE(view->profile().isOffTheRecord());
    EXPECT_EQ(view->dashboardPage().backgroundColor(), QColor(Qt::transparent));
    EXPECT_EQ(view->dashboardPage().url(), DashboardSchemeHandler::start());
    const qreal before = view->zoomFactor();
    view->zoomIn();
    EXPECT_GT(view->zoomFactor(), before);
    // Thirty more steps overshoot the top, and the factor stays clamped at maximumZoom.
    for (int i = 0; i < 30; ++i)
        view->zoomIn();
    EXPECT_DOUBLE_EQ(view->zoomFactor(), DashboardWebView::maximumZoom);
    // Sixty steps down likewise stop at minimumZoom.
    for (int i = 0; i < 60; ++i)
        view->zoomOut();
    EXPECT_DOUBLE_EQ(view->zoomFactor(), DashboardWebView::minimumZoom);
}

// A renderer that keeps ending is reloaded twice, each time later, then not
// again: the window shows why instead.
TEST_F(DashboardWebViewTest, ThreeRendererCrashesWithinAMinuteEndTheReloads)
{
    // A 50 ms first reload delay keeps the two reloads short.
    open(50);
    for (int crash = 1; crash <= 3; ++crash) {
        SCOPED_TRACE(crash);
        // Killed with SIGKILL, the renderer ends the way a crash does, and the view must report
        // pageLost once per kill.
        const qint64 pid = view->dashboardPage().renderProcessPid();
        ASSERT_GT(pid, 0);
        ASSERT_EQ(::kill(pid_t(pid), SIGKILL), 0);
        ASSERT_TRUE(waitUntil([&] { return lost == crash; }, std::chrono::seconds(15)));
        // Advances the view's clock 20 s per crash, so the crashes are seen at 0, 20 and 40 s, all
        // within one minute of the first.
        now += 20; // the three fall within one minute
        // The first two crashes are each followed by a reload and no failure text; the third gets
        // no reload.
        if (crash < 3) {
            ASSERT_TRUE(waitUntil([&] { return loaded == crash + 1; }, std::chrono::seconds(30)));
            EXPECT_FALSE(failure);
        }
    }
    ASSERT_TRUE(failure);
    EXPECT_EQ(*failure, RendererRestarts::failureText);
    EXPECT_TRUE(view->gaveUp());
    // Half a second more shows no late reload: loads stay at 3, the first load plus two reloads.
    processEventsFor(std::chrono::milliseconds(500));
    EXPECT_EQ(loaded, 3);
}

// crashed() takes the crash time in seconds and returns the reload delay in ms, or nullopt to give
// up. A lone crash waits 1000 ms, a second within a minute 2000 ms, and a third within a minute
// gives up. At {0, 30, 60} the first crash is exactly 60 s old and no longer counts, so the third
// still gets 2000 ms. Once it has given up, even a crash 500 s later gets nullopt.
TEST(RendererRestarts, BacksOffAndGivesUpOnTheThirdCrashWithinAMinute)
{
    struct Case {
        const char* name;
        std::vector<double> crashes;
        std::vector<std::optional<int>> delays;
    };
    const Case cases[] = {
        {"three within a minute", {0, 10, 20}, {1000, 2000, std::nullopt}},
        {"three just inside a minute", {0, 30, 59.9}, {1000, 2000, std::nullopt}},
        {"the first ages out", {0, 30, 60}, {1000, 2000, 2000}},
        {"far apart", {0, 100, 200, 300}, {1000, 1000, 1000, 1000}},
        {"after giving up, never again", {0, 1, 2, 500}, {1000, 2000, std::nullopt, std::nullopt}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh counter per case, so the cases share no crash history.
        RendererRestarts restarts;
        for (std::size_t i = 0; i < c.crashes.size(); ++i)
            EXPECT_EQ(restarts.crashed(c.crashes[i]), c.delays[i]) << "crash " << i;
    }
}

// A second print while the dialog is open is answered false at once; the
// first still gets its own answer when the dialog closes.
TEST_F(DashboardWebViewTest, ASecondPrintWhileTheDialogIsOpenIsRefused)
{
    open();
    std::vector<bool> first, second;
    // The first print opens the held dialog and waits for its answer.
    view->printPage([&](bool printed) { first.push_back(printed); });
    ASSERT_EQ(printDialog->asked, 1);
    view->printPage([&](bool printed) { second.push_back(printed); });
    // The refusal comes back synchronously, before the first print has an answer.
    EXPECT_EQ(second, std::vector<bool> {false});
    EXPECT_EQ(printDialog->asked, 1);
    EXPECT_TRUE(first.empty());
    // Cancelling the dialog answers the first print false.
    printDialog->pending(false);
    EXPECT_EQ(first, std::vector<bool> {false});

    // Once answered, the next print is asked for again and goes to the printer.
    QTemporaryDir folder;
    std::vector<bool> third;
    view->printPage([&](bool printed) { third.push_back(printed); });
    ASSERT_EQ(printDialog->asked, 2);
    const QString pdf = folder.filePath(QStringLiteral("day.pdf"));
    // Sends the real print to a PDF in the temporary folder, so no printer is needed.
    printDialog->lastPrinter->setOutputFormat(QPrinter::PdfFormat);
    printDialog->lastPrinter->setOutputFileName(pdf);
    printDialog->pending(true);
    // Printing finishes asynchronously, hence the wait for the reply.
    ASSERT_TRUE(waitUntil([&] { return !third.empty(); }, std::chrono::seconds(30)));
    EXPECT_EQ(third, std::vector<bool> {true});
    EXPECT_GT(QFileInfo(pdf).size(), 0);
    // Each of the first two replies came exactly once.
    EXPECT_EQ(first.size() + second.size(), 2u);
}

TEST_F(DashboardWebViewTest, PrintingWithoutAShownWindowIsRefusedWithoutADialog)
{
    open();
    // With the window hidden, the reply is false at once and the dialog is never asked.
    window->hide();
    std::vector<bool> replies;
    view->printPage([&](bool printed) { replies.push_back(printed); });
    EXPECT_EQ(replies, std::vector<bool> {false});
    EXPECT_EQ(printDialog->asked, 0);
}

} // namespace QUILLMERE_UNIT_ID
} // namespace
