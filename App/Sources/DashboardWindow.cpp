/*
 * Builds the dashboard's window contents and keeps them in step with the app model: a toolbar with
 * a status label and refresh and settings actions, a sidebar of the seven sections with their
 * badges, and a stacked detail column that shows the web page, a failure text or progress. The
 * window watches its top-level widget. The first show makes the DashboardController from the
 * parts, each show rebuilds and refreshes, and a close drops the page host so that no renderer
 * stays. Once the controller exists, section changes go through it and come back through its
 * sectionChanged signal. A single-shot timer redraws the status when the model says its text next
 * changes.
 */
#include "DashboardWindow.h"

#include "AppModel.h"
#include "DashboardCommands.h"
#include "DashboardNotices.h"
#include "IconTile.h"
#include "Strings.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDateTime>
#include <QGuiApplication>
#include <QLabel>
#include <QListWidget>
#include <QMenuBar>
#include <QPainter>
#include <QProgressBar>
#include <QScreen>
#include <QSplitter>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>

#include <cmath>

namespace quillmere {
namespace {

// Roles above Qt::UserRole, so they do not clash with the list's display, icon and size roles. The
// badge role holds text, and the section role holds the enum as an int.
constexpr int sidebarBadgeRole = Qt::UserRole + 1;
constexpr int sidebarSectionRole = Qt::UserRole + 2;

// A sidebar row: the tile and title as usual, the badge at the trailing edge.
class SidebarBadgeDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // The base class draws the tile and title first; the badge is drawn on top, in the same
        // row.
        QStyledItemDelegate::paint(painter, option, index);
        const QString badge = index.data(sidebarBadgeRole).toString();
        if (badge.isEmpty())
            return;
        painter->save();
        // The badge sits 8 px in from the left edge and 10 px from the right, so it keeps clear of
        // the row's edge.
        const QRect box = option.rect.adjusted(8, 0, -10, 0);
        const bool rightToLeft = option.direction == Qt::RightToLeft;
        // The badge follows the selection: the highlighted text colour on the selected row and the
        // placeholder colour elsewhere.
        painter->setPen(option.palette.color(option.state & QStyle::State_Selected ? QPalette::HighlightedText
                                                                                    : QPalette::PlaceholderText));
        // The figure reads left to right in both languages.
        painter->drawText(box, Qt::AlignVCenter | (rightToLeft ? Qt::AlignLeft : Qt::AlignRight), badge);
        painter->restore();
    }
};

QIcon symbolIcon(const QString& name)
{
    // For example, "gearshape" gives ":/qml/symbols/gearshape.svg" from the resources.
    return QIcon(QStringLiteral(":/qml/symbols/") + name + QStringLiteral(".svg"));
}

} // namespace

DashboardWindow::DashboardWindow(AppModel& model, DashboardNotices& notices, DashboardCommands& commands, Parts parts,
                                 std::function<double()> clock, QWidget* parent)
    : QMainWindow(parent)
    , m_model(model)
    , m_notices(notices)
    , m_commands(commands)
    , m_clock(clock ? std::move(clock) : [] { return double(QDateTime::currentMSecsSinceEpoch()) / 1000; })
    , m_parts(std::move(parts))
    , m_language(model.settings().language)
{
    // fillScreen looks for a top-level widget whose object name contains "dashboard", so this name
    // lets the window find itself when it has no parent.
    setObjectName(QStringLiteral("dashboardContent"));
    // A main window is a window of its own unless told it sits inside one.
    if (parent)
        setWindowFlags(Qt::Widget);
    // The commands add their menus before anything else, so the toolbar's refresh can trigger the
    // same action as the menu.
    m_commands.addMenus(*menuBar());
    buildToolbar();
    m_split = new QSplitter(Qt::Horizontal, this);
    m_split->setChildrenCollapsible(false);
    buildSidebar();
    buildDetail();
    // The sidebar keeps its width and the detail column takes any extra space. The starting 200 px
    // is held between the sidebar's 170 and 260 px limits.
    m_split->setStretchFactor(0, 0);
    m_split->setStretchFactor(1, 1);
    m_split->setSizes({200, 1080});
    setCentralWidget(m_split);

    connect(&m_commands, &DashboardCommands::sidebarToggled, m_sidebar, &QWidget::setVisible);
    connect(&m_notices, &DashboardNotices::showDashboardSection, this, &DashboardWindow::setSection);
    // A script that arrives before the controller exists is dropped.
    connect(&m_notices, &DashboardNotices::runDashboardScript, this, [this](const QString& script) {
        if (m_controller)
            m_controller->run(script);
    });
    connect(&m_model, &AppModel::snapshotChanged, this, &DashboardWindow::updateDetail);
    // A new reading can change the badges and the status, so the window redraws before telling the
    // controller.
    connect(&m_model, &AppModel::readingCountChanged, this, [this] {
        redraw();
        if (m_controller)
            m_controller->readingChanged();
    });
    connect(&m_model, &AppModel::settingsChanged, this, [this] {
        retranslate();
        redraw();
        // m_language starts from the settings at construction. Only a real change of language
        // reaches the controller; other settings changes only retranslate and redraw.
        if (m_model.settings().language != m_language) {
            m_language = m_model.settings().language;
            if (m_controller)
                m_controller->languageChanged();
        }
        if (m_model.settings().welcomed) {
            // Welcomed, by the flow or by dismissing it: the sheet goes, never to return.
            if (m_welcome)
                m_welcome->close();
        } else if (m_topLevel && m_topLevel->isVisible()) {
            presentWelcome();
        }
    });
    m_statusRedraw.setSingleShot(true);
    connect(&m_statusRedraw, &QTimer::timeout, this, [this] {
        // Cleared before redraw, because redraw schedules the next change afresh.
        m_statusRedrawAt.reset();
        redraw();
    });
    // event() ignores ParentChange until here, while the widgets that attachToTopLevel touches
    // were still being made.
    m_built = true;
    attachToTopLevel();
    retranslate();
    redraw();
}

DashboardWindow::~DashboardWindow()
{
    // The filter sits on whatever top-level widget was last attached, which is this window itself
    // when it has no parent.
    if (m_topLevel)
        m_topLevel->removeEventFilter(this);
}

void DashboardWindow::buildToolbar()
{
    // The toolbar has no title of its own; its buttons' texts come from retranslate.
    auto* bar = addToolBar(QString());
    bar->setObjectName(QStringLiteral("dashboardToolbar"));
    bar->setMovable(false);
    bar->setFloatable(false);
    bar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    m_status = new QLabel(bar);
    m_status->setObjectName(QStringLiteral("status"));
    m_status->setContentsMargins(8, 0, 8, 0);
    bar->addWidget(m_status);
    auto* spacer = new QWidget(bar);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    bar->addWidget(spacer);
    m_refresh = bar->addAction(symbolIcon(QStringLiteral("arrow.clockwise")), QString());
    m_refresh->setObjectName(QStringLiteral("toolbarRefresh"));
    // The toolbar button triggers the commands' refresh action, so the menu and the toolbar run
    // one and the same command.
    connect(m_refresh, &QAction::triggered, this, [this] { m_commands.action(QStringLiteral("refresh"))->trigger(); });
    m_settings = bar->addAction(symbolIcon(QStringLiteral("gearshape")), QString());
    m_settings->setObjectName(QStringLiteral("toolbarSettings"));
    connect(m_settings, &QAction::triggered, this, [this] { m_model.openSettings(); });
}

void DashboardWindow::buildSidebar()
{
    m_sidebar = new QWidget(m_split);
    m_sidebar->setObjectName(QStringLiteral("sidebar"));
    // These limits bound the splitter: the sidebar can never be dragged narrower than 170 px or
    // wider than 260 px.
    m_sidebar->setMinimumWidth(170);
    m_sidebar->setMaximumWidth(260);
    auto* column = new QVBoxLayout(m_sidebar);
    column->setContentsMargins(0, 8, 0, 0);
    column->setSpacing(0);
    m_sidebarTitle = new QLabel(m_sidebar);
    m_sidebarTitle->setContentsMargins(18, 4, 18, 4);
    QFont heading = m_sidebarTitle->font();
    heading.setBold(true);
    m_sidebarTitle->setFont(heading);
    column->addWidget(m_sidebarTitle);

    m_sections = new QListWidget(m_sidebar);
    m_sections->setObjectName(QStringLiteral("sections"));
    m_sections->setFrameShape(QFrame::NoFrame);
    m_sections->setSelectionMode(QAbstractItemView::SingleSelection);
    m_sections->setIconSize(QSize(20, 20));
    m_sections->setItemDelegate(new SidebarBadgeDelegate(m_sections));
    // Rows are made in the order of allCases, so a row's index is its section's place.
    // retranslate, redraw and the currentRowChanged handler all rely on that.
    for (const DashboardSection section : DashboardSections::allCases) {
        auto* row = new QListWidgetItem(m_sections);
        row->setData(sidebarSectionRole, int(section));
        // The tile is drawn at 20 px for the screen's pixel ratio at build time, matching the
        // list's icon size.
        const QImage tile = IconTile::image(DashboardSections::symbol(section), DashboardSections::tone(section), 20,
                                            DashboardSections::symbolScale(section), devicePixelRatioF());
        row->setIcon(QIcon(QPixmap::fromImage(tile)));
        row->setSizeHint(QSize(0, 30));
    }
    connect(m_sections, &QListWidget::currentRowChanged, this, [this](int row) {
        // A selection of nothing keeps the section shown.
        if (row < 0 || row >= int(DashboardSections::allCases.size())) {
            redraw();
            return;
        }
        // Goes through setSection, so a click takes the same path as a shortcut or a notice.
        setSection(DashboardSections::allCases[std::size_t(row)]);
    });
    column->addWidget(m_sections, 1);

    m_sidebarSettings = new QToolButton(m_sidebar);
    m_sidebarSettings->setObjectName(QStringLiteral("sidebarSettings"));
    m_sidebarSettings->setIcon(symbolIcon(QStringLiteral("gearshape")));
    m_sidebarSettings->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_sidebarSettings->setAutoRaise(true);
    m_sidebarSettings->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_sidebarSettings->setContentsMargins(18, 12, 18, 12);
    // The padding comes from the style sheet, and the left alignment keeps the icon and text at
    // the leading edge.
    m_sidebarSettings->setStyleSheet(QStringLiteral("QToolButton { padding: 12px 18px; text-align: left; }"));
    connect(m_sidebarSettings, &QToolButton::clicked, this, [this] { m_model.openSettings(); });
    column->addWidget(m_sidebarSettings);
}

void DashboardWindow::buildDetail()
{
    // The order of addWidget below fixes the indices updateDetail uses: 0 is the page holder, 1
    // the failure text, 2 the progress indicator.
    m_detailStack = new QStackedWidget(m_split);
    m_detailStack->setObjectName(QStringLiteral("detail"));
    m_detailStack->setMinimumSize(460, 520);

    m_pageHolder = new QWidget(m_detailStack);
    m_pageHolder->setObjectName(QStringLiteral("pageHolder"));
    auto* pageLayout = new QVBoxLayout(m_pageHolder);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    m_detailStack->addWidget(m_pageHolder);

    m_failure = new QLabel(m_detailStack);
    m_failure->setObjectName(QStringLiteral("failureText"));
    m_failure->setAlignment(Qt::AlignCenter);
    m_failure->setWordWrap(true);
    m_failure->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_failure->setContentsMargins(16, 16, 16, 16);
    m_failure->setForegroundRole(QPalette::PlaceholderText);
    m_detailStack->addWidget(m_failure);

    auto* progress = new QWidget(m_detailStack);
    auto* progressLayout = new QVBoxLayout(progress);
    progressLayout->addStretch(1);
    m_progress = new QProgressBar(progress);
    // A range of 0 to 0 makes the bar a busy indicator with no amount.
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(false);
    m_progress->setMaximumWidth(220);
    progressLayout->addWidget(m_progress, 0, Qt::AlignHCenter);
    m_progressLabel = new QLabel(progress);
    m_progressLabel->setObjectName(QStringLiteral("progressText"));
    m_progressLabel->setAlignment(Qt::AlignCenter);
    progressLayout->addWidget(m_progressLabel);
    progressLayout->addStretch(1);
    m_detailStack->addWidget(progress);
}

void DashboardWindow::setWelcomeSheet(WelcomeSheet present)
{
    // A sheet set while the window already shows is presented at once; otherwise it waits for the
    // next show.
    m_presentWelcome = std::move(present);
    if (m_topLevel && m_topLevel->isVisible())
        presentWelcome();
}

void DashboardWindow::setSection(DashboardSection section)
{
    // The controller tells the page and counts the view; its change comes back here.
    if (m_controller) {
        m_controller->setSection(section);
        return;
    }
    if (section == m_section)
        return;
    m_section = section;
    redraw();
    emit sectionChanged(section);
}

std::optional<QString> DashboardWindow::badge(DashboardSection section) const
{
    // The figure comes from the model's current snapshot; none leaves the row without a badge.
    return DashboardWindowModel::figure(section, m_model.snapshot());
}

QString DashboardWindow::status() const
{
    // The status is worked out from the snapshot at the clock's current time, so the same snapshot
    // can read differently later.
    return DashboardWindowModel::status(m_model.snapshot(), m_clock(), Strings(m_model.settings().language));
}

std::optional<double> DashboardWindow::nextStatusRedraw() const
{
    return m_statusRedrawAt;
}

void DashboardWindow::retranslate()
{
    const Strings text(m_model.settings().language);
    // Both this widget and its top-level window take the language's direction, so the frame and
    // the content mirror together.
    const Qt::LayoutDirection direction = text.rightToLeft() ? Qt::RightToLeft : Qt::LeftToRight;
    setLayoutDirection(direction);
    if (m_topLevel)
        m_topLevel->setLayoutDirection(direction);
    m_sidebarTitle->setText(text(QStringLiteral("sidebar.title")));
    m_sidebarSettings->setText(text(QStringLiteral("settings")));
    m_refresh->setText(text(QStringLiteral("refresh")));
    m_refresh->setToolTip(text(QStringLiteral("refresh.help")));
    m_settings->setText(text(QStringLiteral("settings")));
    m_settings->setToolTip(text(QStringLiteral("settings")));
    // Relies on the sidebar rows matching allCases one for one, as buildSidebar made them.
    for (int row = 0; row < m_sections->count(); ++row)
        m_sections->item(row)->setText(DashboardSections::title(DashboardSections::allCases[std::size_t(row)], text));
}

void DashboardWindow::redraw()
{
    const Strings text(m_model.settings().language);
    for (int row = 0; row < m_sections->count(); ++row) {
        const auto figure = badge(DashboardSections::allCases[std::size_t(row)]);
        m_sections->item(row)->setData(sidebarBadgeRole, figure.value_or(QString()));
    }
    // m_section is always one of allCases, so the row found lies between 0 and 6.
    const int row = int(std::find(DashboardSections::allCases.begin(), DashboardSections::allCases.end(), m_section)
                        - DashboardSections::allCases.begin());
    if (m_sections->currentRow() != row) {
        // Without the blocker, currentRowChanged would call setSection. With a controller, that
        // would send the section to the page a second time.
        const QSignalBlocker quiet(m_sections);
        m_sections->setCurrentRow(row);
    }
    m_status->setText(status());
    if (m_topLevel)
        m_topLevel->setWindowTitle(DashboardSections::title(m_section, text));
    // A detail with no progress key leaves the label's last text as it is.
    if (const auto key = DashboardWindowModel::progressKey(m_detail))
        m_progressLabel->setText(text(*key));
    // Every redraw reschedules, so the timer always follows the snapshot that was just drawn.
    scheduleStatusRedraw();
}

void DashboardWindow::scheduleStatusRedraw()
{
    const double now = m_clock();
    m_statusRedrawAt = DashboardWindowModel::statusChangesAt(m_model.snapshot(), now);
    if (!m_statusRedrawAt) {
        m_statusRedraw.stop();
        return;
    }
    // For example, a change due 90.5 s from now waits 90500 ms. A time already past waits 0 ms,
    // and a very distant time is capped at the largest int of milliseconds.
    const double wait = std::max(0.0, *m_statusRedrawAt - now);
    m_statusRedraw.start(int(std::min(wait * 1000, double(std::numeric_limits<int>::max()))));
}

void DashboardWindow::updateDetail()
{
    using DashboardWindowModel::Detail;
    // The page can be shown only once the controller exists and has a build.
    const bool hasPages = m_controller && m_controller->pages();
    // A failure from the page host wins over the controller's own failure.
    const std::optional<QString> failure = m_pageFailure ? m_pageFailure : m_controller ? m_controller->failure() : std::nullopt;
    // A page that stopped for good gives way to its failure text.
    m_detail = m_pageFailure ? Detail::failure
                             : DashboardWindowModel::detail(hasPages, failure.has_value(), m_model.hasSnapshot());
    switch (m_detail) {
    case Detail::page:
        // The host is made only while the window is open and a page factory was given. It is then
        // kept until windowClosed drops it.
        if (!m_page && m_parts.page && m_open) {
            m_page = std::make_unique<DashboardPageHost>(*m_controller, m_parts.page(), m_pageHolder);
            m_pageHolder->layout()->addWidget(m_page->view());
            connect(m_page.get(), &DashboardPageHost::failed, this, [this](const QString& text) {
                m_pageFailure = text;
                updateDetail();
            });
        }
        m_detailStack->setCurrentIndex(0);
        break;
    // With no failure text, the label is emptied rather than left showing an old one.
    case Detail::failure:
        m_failure->setText(failure.value_or(QString()));
        m_detailStack->setCurrentIndex(1);
        break;
    case Detail::waiting:
    case Detail::loading:
        m_detailStack->setCurrentIndex(2);
        break;
    }
    redraw();
}

void DashboardWindow::presentWelcome()
{
    if (m_welcome || !m_presentWelcome || m_model.settings().welcomed || !m_topLevel)
        return;
    // The sheet is made once and kept in m_welcome, which the guard above checks before making
    // another.
    m_welcome = m_presentWelcome(m_model, m_topLevel->windowHandle());
}

void DashboardWindow::fillScreen()
{
    // Deferred to the event loop, so the show that triggered it is handled first. Only the first
    // top-level widget whose name contains "dashboard" is resized.
    QTimer::singleShot(0, qApp, [] {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (window->objectName().isEmpty() || !window->objectName().contains(QLatin1String("dashboard")))
                continue;
            const QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
            if (!screen)
                return;
            // The frame, not only the content, fits the screen's free area.
            const QMargins frame = window->windowHandle() ? window->windowHandle()->frameMargins() : QMargins();
            // For example, with a free area of (0, 25, 1440×875) and a 28 px title bar, the
            // geometry becomes (0, 53, 1440×847).
            window->setGeometry(screen->availableGeometry().marginsRemoved(frame));
            return;
        }
    });
}

void DashboardWindow::windowShown()
{
    // The controller is made at the first opening and kept while the window
    // is, with its pages and its builder's kept reports: an opening shows the
    // last pages at once and brings them up to date.
    if (!m_controller && m_parts.controller) {
        // The controller is made from the model only once, the first time the window shows with a
        // controller factory given.
        m_controller = m_parts.controller(m_model);
        // The controller owns the section from now on, so the window takes its value.
        m_section = m_controller->section();
        connect(m_controller.get(), &DashboardController::pagesChanged, this, &DashboardWindow::updateDetail);
        connect(m_controller.get(), &DashboardController::failureChanged, this, &DashboardWindow::updateDetail);
        connect(m_controller.get(), &DashboardController::sectionChanged, this, [this] {
            m_section = m_controller->section();
            redraw();
            emit sectionChanged(m_section);
        });
    }
    // Set before updateDetail, which makes the page host only while the window is open.
    m_open = true;
    if (m_controller)
        m_controller->rebuild();
    // windowShown is reached only through a show of m_topLevel, so it is set. Its window handle is
    // watched for Expose and WindowStateChange.
    if (QWindow* handle = m_topLevel->windowHandle())
        handle->installEventFilter(this);
    retranslate();
    updateDetail();
    fillScreen();
    presentWelcome();
}

void DashboardWindow::windowClosed()
{
    // The page and its web engine end with the window: a closed dashboard
    // keeps no renderer. The next opening makes the page afresh.
    m_open = false;
    // Dropping the host ends the page's web engine. The page failure is cleared too, so the next
    // opening tries the page again.
    m_page.reset();
    m_pageFailure.reset();
    updateDetail();
}

void DashboardWindow::attachToTopLevel()
{
    // With no parent, window() is this widget itself.
    QWidget* top = window();
    if (top == m_topLevel)
        return;
    if (m_topLevel)
        m_topLevel->removeEventFilter(this);
    m_topLevel = top;
    m_topLevel->installEventFilter(this);
    retranslate();
    redraw();
}

bool DashboardWindow::event(QEvent* event)
{
    // A new parent can mean a new top-level window, so the filter and the window title move to it.
    if (event->type() == QEvent::ParentChange && m_built)
        attachToTopLevel();
    return QMainWindow::event(event);
}

bool DashboardWindow::eventFilter(QObject* watched, QEvent* event)
{
    // The window was exposed, covered, minimised or restored: stale pages may be built now.
    if (m_controller && m_topLevel && watched == m_topLevel->windowHandle()
        && (event->type() == QEvent::Expose || event->type() == QEvent::WindowStateChange)) {
        // Deferred, so the controller asks about visibility only after the window has finished
        // handling this event.
        QTimer::singleShot(0, this, [this] {
            if (m_controller)
                m_controller->windowVisibilityChanged();
        });
    }
    if (watched == m_topLevel) {
        switch (event->type()) {
        case QEvent::Show:
            // Restoring a minimised window is the system's show, not an opening.
            if (!event->spontaneous())
                windowShown();
            break;
        case QEvent::Close:
            // Each close drops the page, however the window was closed.
            windowClosed();
            break;
        default:
            break;
        }
    }
    // Every event still reaches its target; the filter only observes.
    return QMainWindow::eventFilter(watched, event);
}

} // namespace quillmere
